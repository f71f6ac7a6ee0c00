#include "Schema.h"

#include "Database.h"
#include "DbError.h"
#include "ProductWordIndex.h"
#include "Query.h"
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
// leave as they are: the marks of the saves (SaveMark) and one row per kit
// that a new supply locks in its transaction, so that two desktops never open
// two supplies for one kit.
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
};

QStringList missingTables(Database &db)
{
    Transaction tr(&db);
    Query q(&db, &tr);
    q.setSql(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = :name"));
    QStringList missing;
    for (const OwnTable &t : kOwnTables) {
        q.setParam(QStringLiteral("name"), QString::fromLatin1(t.name));
        q.open();
        if (q.value(0, 0).toInt() == 0)
            missing << QString::fromLatin1(t.name);
        q.close();
    }
    tr.commit();
    return missing;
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

bool isCurrent(Database &db) { return missingTables(db).isEmpty() && ProductWordIndex::isCurrent(db); }

void upgrade(Database &db)
{
    const QStringList missing = missingTables(db);
    Transaction tr(&db);
    Query ddl(&db, &tr);
    for (const OwnTable &t : kOwnTables) {
        if (missing.contains(QString::fromLatin1(t.name))) {
            ddl.setSql(QString::fromLatin1(t.ddl));
            ddl.exec();
            tr.commit();
        }
    }
    ProductWordIndex::ensure(db);
}

}  // namespace Schema
