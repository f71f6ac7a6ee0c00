/*
 * Turns the program's arguments into one CommandLine value before any window exists. parse walks
 * the list once, maps each option to an Action and takes the operands that follow --backup,
 * --restore and --check-copy. It stops at the first argument it cannot accept and records a
 * refusal with its reason. usage and version return the fixed texts printed for -h and -v.
 */
#include "CommandLine.h"

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine line;
    // Marks the line refused with its reason and returns a copy, so each refusal ends parsing at
    // once. This holds even after a help already seen: "-h --restore" is refused.
    const auto refuse = [&line](const QString &why) {
        line.m_action = Action::Refuse;
        line.m_error = why;
        return line;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // True when the argument n places ahead exists and does not start with '-'. An operand can
        // therefore never begin with a dash, so "--backup --version" leaves the backup's file
        // empty.
        const auto follows = [&](qsizetype n) { return i + n < arguments.size() && !arguments.at(i + n).startsWith(QLatin1Char('-')); };
        const bool fileFollows = follows(1);
        // Refuse doubles as "not recognised" until one of the comparisons below matches.
        Action asked = Action::Refuse;
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
            asked = Action::Help;
        else if (argument == QLatin1String("-v") || argument == QLatin1String("--version"))
            asked = Action::Version;
        else if (argument == QLatin1String("--create-database"))
            asked = Action::CreateDatabase;
        else if (argument == QLatin1String("--backup"))
            asked = Action::Backup;
        else if (argument == QLatin1String("--restore"))
            asked = Action::Restore;
        else if (argument == QLatin1String("--check-copy"))
            asked = Action::CheckCopy;
        if (asked == Action::Refuse)
            return refuse(argument.startsWith(QLatin1Char('-')) ? QStringLiteral("opção desconhecida: %1").arg(argument)
                                                                : QStringLiteral("argumento inesperado: %1").arg(argument));
        if (asked == Action::Restore && !fileFollows)
            return refuse(QStringLiteral("--restore precisa do arquivo da cópia"));
        // "--check-copy a.fbk new.fdb" passes; "--check-copy a.fbk" or "--check-copy a.fbk -v" is
        // refused.
        if (asked == Action::CheckCopy && !(fileFollows && follows(2)))
            return refuse(QStringLiteral("--check-copy precisa do arquivo da cópia e do banco novo"));
        // Advancing i consumes the operand, so the loop does not read it again as an argument;
        // --backup takes one only when it is there.
        if ((asked == Action::Backup || asked == Action::Restore || asked == Action::CheckCopy) && fileFollows)
            line.m_file = arguments.at(++i);
        // The check above proved a second operand follows, so this advance stays in range: for
        // "--check-copy a.fbk new.fdb", i goes 0, 1, 2 and the loop ends.
        if (asked == Action::CheckCopy)
            line.m_target = arguments.at(++i);
        // Help sticks once set; otherwise the last recognised option wins. "-v --backup" runs a
        // backup, while "--backup -h" shows help.
        if (line.m_action != Action::Help)
            line.m_action = asked;
    }
    return line;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Uso: lumarel [opção]\n"
        "\n"
        "Sistema para Gestão de Lumarel. Sem opção, abre o programa.\n"
        "\n"
        "Opções:\n"
        "  -h, --help           mostra esta ajuda e termina\n"
        "  -v, --version        mostra a versão e termina\n"
        "  --create-database    cria o banco de dados vazio no local configurado\n"
        "                       ($QUILMARK_DATABASE, ou LUMAREL.FDB em $QUILMARK_DIR\n"
        "                       ou em ~/.local/share/quilmark) e termina; nunca\n"
        "                       toca um arquivo que já existe\n"
        "  --backup [ARQUIVO]   faz uma cópia de segurança do banco de dados,\n"
        "                       conferida por uma restauração de teste, em ARQUIVO\n"
        "                       ou na pasta das cópias ([backup] pasta= do\n"
        "                       config.ini, copias na pasta de dados) com o nome\n"
        "                       LUMAREL-AAAA-MM-DD-HHMM.fbk, e apaga as mais antigas\n"
        "                       além das [backup] manter= (10) mais novas\n"
        "  --restore ARQUIVO    põe a cópia ARQUIVO, conferida, no lugar do banco de\n"
        "                       dados e guarda o anterior ao lado dele, como\n"
        "                       LUMAREL-antes-<data>.FDB; recusado enquanto o banco\n"
        "                       estiver em uso\n"
        "\n"
        "Códigos de saída de --backup e --restore: 0 feito; 1 falhou (nada foi\n"
        "guardado nem substituído); 2 linha de comando recusada; 3 banco de dados\n"
        "em uso; 4 o arquivo não é uma cópia de segurança íntegra.\n");
}

QString CommandLine::version()
{
    // Literal concatenation at compile time, so LUMAREL_VERSION must expand to a string literal.
    return QStringLiteral("Lumarel " LUMAREL_VERSION "\n");
}
