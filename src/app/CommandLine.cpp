#include "CommandLine.h"

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine line;
    for (const QString &argument : arguments) {
        Action asked = Action::Refuse;
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
            asked = Action::Help;
        else if (argument == QLatin1String("-v") || argument == QLatin1String("--version"))
            asked = Action::Version;
        else if (argument == QLatin1String("--create-database"))
            asked = Action::CreateDatabase;
        if (asked == Action::Refuse) {
            line.m_action = Action::Refuse;
            line.m_error = argument.startsWith(QLatin1Char('-'))
                ? QStringLiteral("opção desconhecida: %1").arg(argument)
                : QStringLiteral("argumento inesperado: %1").arg(argument);
            return line;
        }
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
        "                       toca um arquivo que já existe\n");
}

QString CommandLine::version()
{
    return QStringLiteral("Lumarel " LUMAREL_VERSION "\n");
}
