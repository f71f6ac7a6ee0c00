#include "Schema.h"

#include "Database.h"
#include "DbError.h"
#include "ProductWordIndex.h"
#include "Query.h"
#include "QueryStatement.h"
#include "Transaction.h"

namespace Schema {

// Dialect 1: DATE holds a date and a time of day. Names and descriptions sort
// with the UNICODE collation so accented names fall where people expect them.
// Foreign keys have no action: deleting a referenced row fails, nothing cascades.
QStringList statements()
{
    return {
        QStringLiteral("CREATE TABLE FORNECEDOR ("
                       " FOR_CODIGO INTEGER NOT NULL,"
                       " FOR_NOME VARCHAR(100) COLLATE UNICODE,"
                       " FOR_FONE VARCHAR(12),"
                       " FOR_CONTATO VARCHAR(40),"
                       " FOR_CIDADE VARCHAR(50) COLLATE UNICODE,"
                       " FOR_UF VARCHAR(2),"
                       " FOR_BAIRRO VARCHAR(40) COLLATE UNICODE,"
                       " CONSTRAINT PK_FORNECEDOR PRIMARY KEY (FOR_CODIGO))"),
        QStringLiteral("CREATE TABLE KIT ("
                       " KIT_CODIGO INTEGER NOT NULL,"
                       " KIT_NOME VARCHAR(50) COLLATE UNICODE,"
                       " KIT_VENDEDOR VARCHAR(50) COLLATE UNICODE,"
                       " KIT_FONE VARCHAR(12),"
                       " CONSTRAINT PK_KIT PRIMARY KEY (KIT_CODIGO))"),
        QStringLiteral("CREATE TABLE PRODUTOS ("
                       " PRO_CODIGO INTEGER NOT NULL,"
                       " PRO_DESCRICAO VARCHAR(100) COLLATE UNICODE,"
                       " PRO_CODIGOFOR VARCHAR(13),"
                       " PRO_CUSTO DOUBLE PRECISION,"
                       " PRO_VALORVENDA DOUBLE PRECISION,"
                       " PRO_FOTO BLOB SUB_TYPE 0,"
                       " CONSTRAINT PK_PRODUTOS PRIMARY KEY (PRO_CODIGO))"),
        QStringLiteral("CREATE TABLE COMPRAS ("
                       " COM_CODIGO INTEGER NOT NULL,"
                       " COM_DATA DATE,"
                       " COM_VALOR DOUBLE PRECISION,"
                       " FOR_CODIGO INTEGER,"
                       " CONSTRAINT PK_COMPRAS PRIMARY KEY (COM_CODIGO),"
                       " CONSTRAINT FK_COMPRAS_FORNECEDOR FOREIGN KEY (FOR_CODIGO) REFERENCES FORNECEDOR (FOR_CODIGO))"),
        QStringLiteral("CREATE TABLE COMPRAS_PRO ("
                       " COM_CODIGO INTEGER NOT NULL,"
                       " PRO_CODIGO INTEGER NOT NULL,"
                       " COP_QTDE INTEGER,"
                       " COP_VLUNIT DOUBLE PRECISION,"
                       " CONSTRAINT PK_COMPRAS_PRO PRIMARY KEY (COM_CODIGO, PRO_CODIGO),"
                       " CONSTRAINT FK_COMPRAS_PRO_COMPRAS FOREIGN KEY (COM_CODIGO) REFERENCES COMPRAS (COM_CODIGO),"
                       " CONSTRAINT FK_COMPRAS_PRO_PRODUTOS FOREIGN KEY (PRO_CODIGO) REFERENCES PRODUTOS (PRO_CODIGO))"),
        QStringLiteral("CREATE TABLE ABASTECER ("
                       " ABA_CODIGO INTEGER NOT NULL,"
                       " ABA_DATA DATE,"
                       " ABA_DTBAIXADO DATE,"
                       " KIT_CODIGO INTEGER,"
                       " CONSTRAINT PK_ABASTECER PRIMARY KEY (ABA_CODIGO),"
                       " CONSTRAINT FK_ABASTECER_KIT FOREIGN KEY (KIT_CODIGO) REFERENCES KIT (KIT_CODIGO))"),
        QStringLiteral("CREATE TABLE ABASTECER_PRO ("
                       " ABA_CODIGO INTEGER NOT NULL,"
                       " PRO_CODIGO INTEGER NOT NULL,"
                       " ABP_QTDE INTEGER,"
                       " ABP_VLUNIT DOUBLE PRECISION,"
                       " ABP_DEVOLVIDO INTEGER,"
                       " CONSTRAINT PK_ABASTECER_PRO PRIMARY KEY (ABA_CODIGO, PRO_CODIGO),"
                       " CONSTRAINT FK_ABASTECER_PRO_ABASTECER FOREIGN KEY (ABA_CODIGO) REFERENCES ABASTECER (ABA_CODIGO),"
                       " CONSTRAINT FK_ABASTECER_PRO_PRODUTOS FOREIGN KEY (PRO_CODIGO) REFERENCES PRODUTOS (PRO_CODIGO))"),
        QStringLiteral("CREATE TABLE SAIDA ("
                       " SAI_CODIGO INTEGER NOT NULL,"
                       " SAI_DATA DATE,"
                       " SAI_VALOR DOUBLE PRECISION,"
                       " KIT_CODIGO INTEGER,"
                       " CONSTRAINT PK_SAIDA PRIMARY KEY (SAI_CODIGO),"
                       " CONSTRAINT FK_SAIDA_KIT FOREIGN KEY (KIT_CODIGO) REFERENCES KIT (KIT_CODIGO))"),
        QStringLiteral("CREATE TABLE SAIDA_PRO ("
                       " SAI_CODIGO INTEGER NOT NULL,"
                       " PRO_CODIGO INTEGER NOT NULL,"
                       " SAP_QTDE INTEGER,"
                       " SAP_VLUNIT DOUBLE PRECISION,"
                       " CONSTRAINT PK_SAIDA_PRO PRIMARY KEY (SAI_CODIGO, PRO_CODIGO),"
                       " CONSTRAINT FK_SAIDA_PRO_SAIDA FOREIGN KEY (SAI_CODIGO) REFERENCES SAIDA (SAI_CODIGO),"
                       " CONSTRAINT FK_SAIDA_PRO_PRODUTOS FOREIGN KEY (PRO_CODIGO) REFERENCES PRODUTOS (PRO_CODIGO))"),
        // Where the windows and reports search and order.
        QStringLiteral("CREATE INDEX IX_FORNECEDOR_NOME ON FORNECEDOR (FOR_NOME)"),
        QStringLiteral("CREATE INDEX IX_KIT_NOME ON KIT (KIT_NOME)"),
        QStringLiteral("CREATE INDEX IX_PRODUTOS_DESCRICAO ON PRODUTOS (PRO_DESCRICAO)"),
        QStringLiteral("CREATE INDEX IX_PRODUTOS_CODIGOFOR ON PRODUTOS (PRO_CODIGOFOR)"),
        QStringLiteral("CREATE INDEX IX_COMPRAS_DATA ON COMPRAS (COM_DATA)"),
        QStringLiteral("CREATE INDEX IX_ABASTECER_DATA ON ABASTECER (ABA_DATA)"),
        QStringLiteral("CREATE INDEX IX_ABASTECER_DTBAIXADO ON ABASTECER (ABA_DTBAIXADO)"),
        QStringLiteral("CREATE INDEX IX_SAIDA_DATA ON SAIDA (SAI_DATA)"),
    };
}

namespace {

// Tables of the program's own beside the business's nine, whose columns they
// leave as they are: the marks of the saves (SaveMark); one row per kit that a
// new supply locks in its transaction, so that two desktops never open two
// supplies for one kit; and the sellers' commission: the percentage of a kit
// (no row: none) and what a settlement booked, fixed once written, exact
// decimals both.
struct OwnTable
{
    const char *name;
    const char *ddl;
};
const OwnTable kOwnTables[] = {
    {"GRAVACOES", "CREATE TABLE GRAVACOES ("
                  " GRA_MARCA VARCHAR(32) NOT NULL,"
                  " GRA_TABELA VARCHAR(31),"
                  " GRA_CODIGO INTEGER,"
                  " GRA_DATA DATE,"
                  " CONSTRAINT PK_GRAVACOES PRIMARY KEY (GRA_MARCA))"},
    {"TRAVA_KIT", "CREATE TABLE TRAVA_KIT ("
                  " KIT_CODIGO INTEGER NOT NULL,"
                  " CONSTRAINT PK_TRAVA_KIT PRIMARY KEY (KIT_CODIGO))"},
    {"KIT_COMISSAO", "CREATE TABLE KIT_COMISSAO ("
                     " KIT_CODIGO INTEGER NOT NULL,"
                     " KCO_PERCENTUAL NUMERIC(5,2) NOT NULL,"
                     " CONSTRAINT PK_KIT_COMISSAO PRIMARY KEY (KIT_CODIGO))"},
    {"SAIDA_COMISSAO", "CREATE TABLE SAIDA_COMISSAO ("
                       " SAI_CODIGO INTEGER NOT NULL,"
                       " SCO_PERCENTUAL NUMERIC(5,2) NOT NULL,"
                       " SCO_VALOR NUMERIC(15,2) NOT NULL,"
                       " CONSTRAINT PK_SAIDA_COMISSAO PRIMARY KEY (SAI_CODIGO))"},
};

// Their references to the business's tables come after them: the engine
// refuses one while another connection has uncommitted writes on the table it
// refers to, and a later opening adds it. Made without references, the tables
// are never refused and the windows can read them meanwhile. A kit deleted
// takes its percentage with it.
const OwnTable kOwnReferences[] = {
    {"FK_KIT_COMISSAO_KIT", "ALTER TABLE KIT_COMISSAO ADD CONSTRAINT FK_KIT_COMISSAO_KIT FOREIGN KEY (KIT_CODIGO)"
                            " REFERENCES KIT (KIT_CODIGO) ON DELETE CASCADE ON UPDATE CASCADE"},
    {"FK_SAIDA_COMISSAO_SAIDA", "ALTER TABLE SAIDA_COMISSAO ADD CONSTRAINT FK_SAIDA_COMISSAO_SAIDA FOREIGN KEY (SAI_CODIGO)"
                                " REFERENCES SAIDA (SAI_CODIGO)"},
};

// The objects of a list that the database lacks, by a count of each name.
template<size_t N>
QStringList missing(Database &db, const OwnTable (&objects)[N], const QString &countSql)
{
    Transaction tr(&db);
    Query q(&db, &tr);
    q.setSql(countSql);
    QStringList absent;
    for (const OwnTable &t : objects) {
        q.setParam(QStringLiteral("name"), QString::fromLatin1(t.name));
        q.open();
        if (q.value(0, 0).toInt() == 0)
            absent << QString::fromLatin1(t.name);
        q.close();
    }
    tr.commit();
    return absent;
}

QStringList missingTables(Database &db)
{
    return missing(db, kOwnTables, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = :name"));
}

QStringList missingReferences(Database &db)
{
    return missing(db, kOwnReferences,
                   QStringLiteral("select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = :name"));
}

// Runs the statement of each object the database lacks, one commit each.
template<size_t N>
void add(Database &db, const OwnTable (&objects)[N], const QStringList &absent)
{
    Transaction tr(&db);
    Query ddl(&db, &tr);
    for (const OwnTable &t : objects) {
        if (absent.contains(QString::fromLatin1(t.name))) {
            ddl.setSql(QString::fromLatin1(t.ddl));
            ddl.exec();
            tr.commit();
        }
    }
}

}  // namespace

void createTables(Database &db)
{
    Transaction tr(&db);
    Query ddl(&db, &tr);
    // Each table is committed before the next one refers to it.
    for (const QString &statement : statements()) {
        ddl.setSql(statement);
        ddl.exec();
        tr.commit();
    }
}

void createDatabase(const QString &connection, const QString &user, const QString &password)
{
    Database::create(connection, user, password);
    Database db;
    db.setConnectionString(connection);
    db.setCredentials(user, password);
    createTables(db);
    upgrade(db);
    db.close();
}

// The engine plans a statement by what its indexes' statistics say, and takes
// them only when an index is built: in a database that grew from empty they
// tell nothing of its rows, and a period report read every item of its table
// (150 ms at a hundred thousand purchase items) where the date index reads a
// few. The word index's lists are left out: theirs are taken when they are
// built, and they are the largest. The counting is done at the commit: a tenth
// of a second at three hundred thousand products.
const char *const kCountStatistics =
    "  FOR SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES\n"
    "      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0\n"
    "        AND RDB$RELATION_NAME NOT IN ('PRODUTOS_PALAVRAS', 'PALAVRAS_TRECHOS', 'PALAVRAS_FREQUENCIA')\n"
    "      INTO :INDICE DO\n"
    "  BEGIN\n"
    "    EXECUTE STATEMENT 'SET STATISTICS INDEX ' || INDICE;\n"
    "    WHEN ANY DO\n"
    "    BEGIN\n"
    "      -- not this user's to alter: it keeps its statistics\n"
    "    END\n"
    "  END\n";

namespace {

// A block that counts the statistics and then answers with the value of an
// expression, as one request; its commit does the counting.
QByteArray countingBlock(const QString &answer)
{
    return QStringLiteral("EXECUTE BLOCK RETURNS (ATUAL INTEGER) AS\nDECLARE INDICE VARCHAR(63);\nBEGIN\n"
                          "  ATUAL = (%1);\n%2  SUSPEND;\nEND")
        .arg(answer, QString::fromLatin1(kCountStatistics))
        .toUtf8();
}

}  // namespace

// One request to a server, prepared and run at once: asked at every attachment.
bool isCurrent(Database &db, Statistics statistics)
{
    const auto names = [](const auto &objects) {
        QStringList quoted;
        for (const OwnTable &t : objects)
            quoted << QLatin1Char('\'') + QString::fromLatin1(t.name) + QLatin1Char('\'');
        return quoted.join(QLatin1Char(','));
    };
    const QString check = QStringLiteral("SELECT IIF((SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN (%1)) = %2"
                                         " AND (SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME IN (%3)) = %4"
                                         " AND %5, 1, 0) FROM RDB$DATABASE")
                              .arg(names(kOwnTables))
                              .arg(std::size(kOwnTables))
                              .arg(names(kOwnReferences))
                              .arg(std::size(kOwnReferences))
                              .arg(ProductWordIndex::currentCondition());
    const QByteArray sql = statistics == Statistics::Kept ? check.toUtf8() : countingBlock(check);
    Transaction tr(&db);
    const bool current = QueryStatement::executeForNumber(db, tr, sql) > 0;
    try {
        tr.commit();
    } catch (const DbError &) {
        if (statistics == Statistics::Kept)
            throw;
        tr.rollback();  // the statistics stay as they were; the answer holds
    }
    return current;
}

void countStatistics(Database &db)
{
    Transaction tr(&db);
    QueryStatement::executeForNumber(db, tr, countingBlock(QStringLiteral("1")));
    tr.commit();
}

bool upgradeTakesLong(Database &db) { return !ProductWordIndex::isCurrent(db); }

// The tables first, the word index, and the references last: a reference
// refused now leaves the rest done.
void upgrade(Database &db)
{
    add(db, kOwnTables, missingTables(db));
    ProductWordIndex::ensure(db);
    add(db, kOwnReferences, missingReferences(db));
}

}  // namespace Schema
