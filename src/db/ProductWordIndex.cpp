#include "ProductWordIndex.h"

#include "Database.h"
#include "FbCall.h"
#include "Query.h"
#include "QueryStatement.h"
#include "Transaction.h"


namespace ProductWordIndex {

namespace {

// Words and their pieces compare by code point (the UTF8 collation), as LIKE
// and STARTING WITH do on descriptions; the description keeps the UNICODE
// collation, so its order in the index is the order of the product list.
const char *const kObjects[] = {
    R"(CREATE TABLE PRODUTOS_PALAVRAS (
  PALAVRA VARCHAR(100) CHARACTER SET UTF8 NOT NULL,
  PRO_DESCRICAO VARCHAR(100) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE,
  PRO_REGISTRO DOUBLE PRECISION NOT NULL,
  PRO_CODIGO INTEGER NOT NULL,
  CONSTRAINT PK_PRODUTOS_PALAVRAS PRIMARY KEY (PRO_CODIGO, PALAVRA)))",

    R"(CREATE TABLE PALAVRAS_TRECHOS (
  TRECHO VARCHAR(100) CHARACTER SET UTF8 NOT NULL,
  PALAVRA VARCHAR(100) CHARACTER SET UTF8 NOT NULL))",

    "CREATE INDEX IX_PALAVRAS_TRECHOS ON PALAVRAS_TRECHOS (TRECHO, PALAVRA)",

    // The record number inside RDB$DB_KEY: the order of equal keys in an index.
    R"(CREATE FUNCTION PRODUTOS_REGISTRO (CHAVE CHAR(8) CHARACTER SET OCTETS) RETURNS DOUBLE PRECISION
AS
BEGIN
  RETURN ASCII_VAL(SUBSTRING(CHAVE FROM 5 FOR 1)) + 256 * ASCII_VAL(SUBSTRING(CHAVE FROM 6 FOR 1))
       + 65536 * ASCII_VAL(SUBSTRING(CHAVE FROM 7 FOR 1)) + 16777216 * ASCII_VAL(SUBSTRING(CHAVE FROM 8 FOR 1))
       + 4294967296 * ASCII_VAL(SUBSTRING(CHAVE FROM 3 FOR 1));
END)",

    // Each distinct word of a text once, in order.
    R"(CREATE PROCEDURE PALAVRAS_DE (TEXTO VARCHAR(100) CHARACTER SET UTF8)
RETURNS (PALAVRA VARCHAR(100) CHARACTER SET UTF8)
AS
DECLARE I INTEGER = 1;
DECLARE J INTEGER;
DECLARE N INTEGER;
BEGIN
  N = COALESCE(CHAR_LENGTH(TEXTO), 0);
  WHILE (I <= N) DO
  BEGIN
    J = POSITION(' ', TEXTO, I);
    IF (J = 0) THEN J = N + 1;
    IF (J > I) THEN
    BEGIN
      PALAVRA = SUBSTRING(TEXTO FROM I FOR J - I);
      IF (POSITION(' ' || PALAVRA || ' ', ' ' || TEXTO || ' ') = I) THEN SUSPEND;
    END
    I = J + 1;
  END
END)",

    // Every ending of a word, the whole word first.
    R"(CREATE PROCEDURE TRECHOS_DE (PALAVRA VARCHAR(100) CHARACTER SET UTF8)
RETURNS (TRECHO VARCHAR(100) CHARACTER SET UTF8)
AS
DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= CHAR_LENGTH(PALAVRA)) DO
  BEGIN
    TRECHO = SUBSTRING(PALAVRA FROM I);
    SUSPEND;
    I = I + 1;
  END
END)",

    // The words of one product. A word new to PALAVRAS_TRECHOS brings its endings;
    // two transactions adding the same new word both add it, which does no harm.
    R"(CREATE PROCEDURE PRODUTOS_PALAVRAS_GRAVA (CODIGO INTEGER, DESCRICAO VARCHAR(100) CHARACTER SET UTF8,
  CHAVE CHAR(8) CHARACTER SET OCTETS)
AS
DECLARE W VARCHAR(100) CHARACTER SET UTF8;
DECLARE R DOUBLE PRECISION;
BEGIN
  R = PRODUTOS_REGISTRO(CHAVE);
  FOR SELECT PALAVRA FROM PALAVRAS_DE(:DESCRICAO) INTO :W DO
  BEGIN
    INSERT INTO PRODUTOS_PALAVRAS (PALAVRA, PRO_DESCRICAO, PRO_REGISTRO, PRO_CODIGO) VALUES (:W, :DESCRICAO, :R, :CODIGO);
    IF (NOT EXISTS (SELECT 1 FROM PALAVRAS_TRECHOS WHERE TRECHO = :W AND PALAVRA = :W)) THEN
      INSERT INTO PALAVRAS_TRECHOS (TRECHO, PALAVRA) SELECT TRECHO, :W FROM TRECHOS_DE(:W);
  END
END)",

    // A change of code or of any character of the description renews the
    // product's words; the photo or the prices leave them alone.
    R"(CREATE TRIGGER PRODUTOS_PALAVRAS_AIUD FOR PRODUTOS AFTER INSERT OR UPDATE OR DELETE
AS
BEGIN
  IF (UPDATING) THEN
    IF (NEW.PRO_CODIGO = OLD.PRO_CODIGO
        AND NEW.PRO_DESCRICAO COLLATE UTF8 IS NOT DISTINCT FROM OLD.PRO_DESCRICAO COLLATE UTF8) THEN EXIT;
  IF (NOT INSERTING) THEN
    DELETE FROM PRODUTOS_PALAVRAS WHERE PRO_CODIGO = OLD.PRO_CODIGO;
  IF (NOT DELETING) THEN
    EXECUTE PROCEDURE PRODUTOS_PALAVRAS_GRAVA(NEW.PRO_CODIGO, NEW.PRO_DESCRICAO, NEW.RDB$DB_KEY);
END)",
};

// The products of several words (up to kMergedWords; the other places null), in
// the order of the description index, each product once: the words' lists read
// side by side along IX_PRODUTOS_PALAVRAS, the next row always the least. Rows
// are read only as they are asked for, so the first screen of a list costs only
// its own rows, not a page of every word's. The conditions are those of a list
// read a page at a time (the rows after DEPOIS, DEPOIS_REGISTRO up to ATE).
QByteArray mergeProcedure()
{
    const QString description = QStringLiteral("VARCHAR(%1) CHARACTER SET UTF8 COLLATE UNICODE");
    QStringList parameters, declarations, cursors, opening, least, advance;
    for (int i = 0; i < kMergedWords; ++i) {
        parameters << QStringLiteral("W%1 VARCHAR(100) CHARACTER SET UTF8").arg(i);
        declarations << QStringLiteral("DECLARE D%1 %2; DECLARE R%1 DOUBLE PRECISION; DECLARE C%1 INTEGER; DECLARE V%1 SMALLINT = 0;")
                            .arg(i)
                            .arg(description.arg(100));
        cursors << QStringLiteral("DECLARE K%1 CURSOR FOR (SELECT G.PRO_DESCRICAO, G.PRO_REGISTRO, G.PRO_CODIGO FROM PRODUTOS_PALAVRAS G\n"
                                  "  WHERE G.PALAVRA = :W%1 AND G.PRO_DESCRICAO STARTING WITH :INICIO\n"
                                  "    AND G.PRO_DESCRICAO >= :DEPOIS AND G.PRO_DESCRICAO <= :ATE\n"
                                  "    AND (G.PRO_DESCRICAO > :DEPOIS OR G.PRO_REGISTRO > :DEPOIS_REGISTRO) AND G.PRO_DESCRICAO LIKE :PADRAO\n"
                                  "  ORDER BY G.PALAVRA, G.PRO_DESCRICAO, G.PRO_REGISTRO);")
                       .arg(i);
        opening << QStringLiteral("  IF (W%1 IS NOT NULL) THEN BEGIN OPEN K%1; FETCH K%1 INTO D%1, R%1, C%1; V%1 = ROW_COUNT; END").arg(i);
        least << QStringLiteral("    IF (V%1 = 1 AND (K < 0 OR D%1 < PRO_DESCRICAO OR (D%1 = PRO_DESCRICAO AND R%1 < PRO_REGISTRO))) THEN\n"
                                "    BEGIN K = %1; PRO_DESCRICAO = D%1; PRO_REGISTRO = R%1; PRO_CODIGO = C%1; END")
                     .arg(i);
        // A product with two of the words is in both lists, at the same place.
        advance << QStringLiteral("    IF (V%1 = 1 AND D%1 = PRO_DESCRICAO AND R%1 = PRO_REGISTRO) THEN\n"
                                  "    BEGIN FETCH K%1 INTO D%1, R%1, C%1; V%1 = ROW_COUNT; END")
                       .arg(i);
    }
    return QStringLiteral("CREATE OR ALTER PROCEDURE PRODUTOS_DAS_PALAVRAS (%1,\n"
                          "  INICIO %2, PADRAO %3, DEPOIS %2, ATE %2, DEPOIS_REGISTRO DOUBLE PRECISION)\n"
                          "RETURNS (PRO_CODIGO INTEGER, PRO_DESCRICAO %4, PRO_REGISTRO DOUBLE PRECISION)\n"
                          "AS\n%5\nDECLARE K SMALLINT;\n%6\n"
                          "BEGIN\n%7\n"
                          "  WHILE (1 = 1) DO\n"
                          "  BEGIN\n"
                          "    K = -1;\n%8\n"
                          "    IF (K < 0) THEN LEAVE;\n"
                          "    SUSPEND;\n%9\n"
                          "  END\n"
                          "END")
        .arg(parameters.join(QStringLiteral(",\n  ")), description.arg(101), description.arg(202), description.arg(100),
             declarations.join(QLatin1Char('\n')), cursors.join(QLatin1Char('\n')), opening.join(QLatin1Char('\n')),
             least.join(QLatin1Char('\n')), advance.join(QLatin1Char('\n')))
        .toUtf8();
}

// The word lists of every product, written in index order so that a word's rows
// lie together on disk; then the endings of every word not yet known.
const char *const kFill[] = {
    "DELETE FROM PRODUTOS_PALAVRAS",
    R"(INSERT INTO PRODUTOS_PALAVRAS (PALAVRA, PRO_DESCRICAO, PRO_REGISTRO, PRO_CODIGO)
SELECT W.PALAVRA, P.PRO_DESCRICAO, PRODUTOS_REGISTRO(P.RDB$DB_KEY), P.PRO_CODIGO
FROM PRODUTOS P CROSS JOIN PALAVRAS_DE(P.PRO_DESCRICAO) W
ORDER BY 1, 2, 3)",
    R"(INSERT INTO PALAVRAS_TRECHOS (TRECHO, PALAVRA)
SELECT T.TRECHO, W.PALAVRA
FROM (SELECT DISTINCT PALAVRA FROM PRODUTOS_PALAVRAS) W CROSS JOIN TRECHOS_DE(W.PALAVRA) T
WHERE NOT EXISTS (SELECT 1 FROM PALAVRAS_TRECHOS V WHERE V.TRECHO = W.PALAVRA AND V.PALAVRA = W.PALAVRA))",
    "DELETE FROM PALAVRAS_FREQUENCIA",
    "INSERT INTO PALAVRAS_FREQUENCIA (PALAVRA, PRODUTOS) SELECT PALAVRA, COUNT(*) FROM PRODUTOS_PALAVRAS GROUP BY PALAVRA",
};

// How many products each word had when the lists were last built: what a
// search weighs to choose which words to read (a word's products are not
// counted at every search, and a count kept up to date by the trigger would
// make two desktops saving products of one word wait on each other).
const char *const kFrequencies = R"(CREATE TABLE PALAVRAS_FREQUENCIA (
  PALAVRA VARCHAR(100) CHARACTER SET UTF8 NOT NULL,
  PRODUTOS INTEGER NOT NULL,
  CONSTRAINT PK_PALAVRAS_FREQUENCIA PRIMARY KEY (PALAVRA)))";

const char *const kIndex = "CREATE INDEX IX_PRODUTOS_PALAVRAS ON PRODUTOS_PALAVRAS (PALAVRA, PRO_DESCRICAO, PRO_REGISTRO)";

// PSQL names its variables ":W"; the data layer would take them for parameters.
void executeAsWritten(Database &db, Transaction &tr, const QByteArray &sql)
{
    Firebird::ITransaction *handle = tr.handle();
    fb::call([&](Firebird::ThrowStatusWrapper &st) {
        db.attachment()->execute(&st, handle, 0, sql.constData(), unsigned(db.dialect()), nullptr, nullptr, nullptr, nullptr);
    });
}

QVariant scalar(Database &db, Transaction &tr, const QString &sql)
{
    Query q(&db, &tr);
    q.setSql(sql);
    q.open();
    return q.currentRow() < 0 ? QVariant() : q.value(0, 0);
}

// The creation time of the file: a restore makes a new one.
QString databaseStamp(Database &db, Transaction &tr)
{
    return scalar(db, tr, QStringLiteral("select cast(mon$creation_date as varchar(40)) from mon$database")).toString();
}

QVariant indexStamp(Database &db, Transaction &tr)
{
    return scalar(db, tr, QStringLiteral("select coalesce(cast(rdb$description as varchar(40)), '')"
                                         " from rdb$indices where rdb$index_name = 'IX_PRODUTOS_PALAVRAS'"
                                         " and coalesce(rdb$index_inactive, 0) = 0"));
}

bool tableExists(Database &db, Transaction &tr, const QString &table)
{
    return scalar(db, tr, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = '%1'").arg(table)).toInt() > 0;
}

// The merging procedure as this version writes it: its words and five more inputs.
QString mergeProcedureCurrent()
{
    return QStringLiteral("(SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = 'PRODUTOS_DAS_PALAVRAS'"
                          " AND RDB$PARAMETER_TYPE = 0) = %1")
        .arg(kMergedWords + 5);
}

}  // namespace

QString currentCondition()
{
    return QStringLiteral("EXISTS (SELECT 1 FROM RDB$INDICES I CROSS JOIN MON$DATABASE D"
                          " WHERE I.RDB$INDEX_NAME = 'IX_PRODUTOS_PALAVRAS' AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0"
                          " AND COALESCE(CAST(I.RDB$DESCRIPTION AS VARCHAR(40)), '') = CAST(D.MON$CREATION_DATE AS VARCHAR(40)))"
                          " AND EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PALAVRAS_FREQUENCIA')"
                          " AND ")
        + mergeProcedureCurrent();
}

bool isCurrent(Database &db)
{
    Transaction tr(&db);
    const bool current =
        QueryStatement::executeForNumber(db, tr, QStringLiteral("SELECT IIF(%1, 1, 0) FROM RDB$DATABASE").arg(currentCondition()).toUtf8()) > 0;
    tr.commit();
    return current;
}

void ensure(Database &db)
{
    db.dropKeptStatements();  // a statement kept on the word index would hold it against the rebuild
    Transaction tr(&db);
    // Each object is committed before the next one refers to it.
    if (!tableExists(db, tr, QStringLiteral("PRODUTOS_PALAVRAS"))) {
        for (const char *statement : kObjects) {
            executeAsWritten(db, tr, statement);
            tr.commit();
        }
    }
    if (scalar(db, tr, QStringLiteral("select iif(%1, 1, 0) from rdb$database").arg(mergeProcedureCurrent())).toInt() == 0) {
        executeAsWritten(db, tr, mergeProcedure());
        tr.commit();
    }
    // Lists built by an earlier version have no counts: they are built again.
    const bool counted = tableExists(db, tr, QStringLiteral("PALAVRAS_FREQUENCIA"));
    if (!counted) {
        executeAsWritten(db, tr, kFrequencies);
        tr.commit();
    }
    const QString stamp = databaseStamp(db, tr);
    const QVariant built = indexStamp(db, tr);
    if (counted && built.toString() == stamp)
        return;
    // Without its index the word lists are not used: searches read the
    // descriptions instead until the lists are whole again.
    if (built.isValid()) {
        executeAsWritten(db, tr, "DROP INDEX IX_PRODUTOS_PALAVRAS");
        tr.commit();
    }
    for (const char *statement : kFill)
        executeAsWritten(db, tr, statement);
    tr.commit();
    executeAsWritten(db, tr, kIndex);
    executeAsWritten(db, tr, QStringLiteral("COMMENT ON INDEX IX_PRODUTOS_PALAVRAS IS '%1'").arg(stamp).toUtf8());
    tr.commit();
}

}  // namespace ProductWordIndex
