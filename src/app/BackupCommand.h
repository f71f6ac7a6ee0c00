#pragma once

class CommandLine;

// "lumarel --backup [ARQUIVO]", "lumarel --restore ARQUIVO" and
// "lumarel --check-copy ARQUIVO BANCO", answered
// without a display (for scheduled copies): what happens is said on standard
// error, in Portuguese, and the exit code says how it ended (CommandLine's
// codes). SIGTERM or SIGINT stops the work, leaving nothing half written.
namespace BackupCommand {

// Call TerminationSignals::holdBack() first, before any thread starts.
int run(const CommandLine &line);

}
