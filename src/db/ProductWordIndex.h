#pragma once

#include <QString>

class Database;

// The words of the product descriptions, kept by the database so that a search
// for a piece of a description reads only the products that can hold it.
//
// PRODUTOS_PALAVRAS holds one row per product and distinct word (the runs of
// characters between spaces) with the product's description and the row's place
// in PRODUTOS; its index IX_PRODUTOS_PALAVRAS lists a word's products in the
// order "order by pro_descricao" gives, equal descriptions by their place in the
// table, as the description index does. PALAVRAS_TRECHOS holds every ending of
// every word ever seen, to find the words that contain a piece of text. A
// trigger on PRODUTOS keeps both in the transaction that changes a product.
// PALAVRAS_FREQUENCIA says how many products each word had when the lists were
// built: an estimate, for a search to weigh which words to read.
// PRODUTOS_DAS_PALAVRAS lists the products of several words at once, in
// description order, reading the lists only as far as its rows are fetched.
//
// The places change when a backup is restored; the index carries the creation
// stamp of the database it was built for and is built again when it differs.
namespace ProductWordIndex {

// The most words whose products PRODUTOS_DAS_PALAVRAS lists together, merged in
// the order of the descriptions: each is a cursor that the engine compiles when
// the procedure is first used, and more would slow the first search that uses it.
constexpr int kMergedWords = 16;

// Whether the index exists and was built for this very database file.
bool isCurrent(Database &db);
// The same as a condition of SQL, for a check that asks more in one request.
QString currentCondition();

// Creates what is missing and builds the word lists when they are not current.
// Long on a large database: a minute or more for a hundred thousand products.
// Throws DbError; what was done is committed step by step and a later call
// finishes the work.
void ensure(Database &db);

}  // namespace ProductWordIndex
