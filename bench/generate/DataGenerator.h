#pragma once

#include <QString>
#include <functional>

class Database;

// Fills an empty database with a business of a chosen size: products with
// descriptions of realistic variety and unique barcodes, suppliers, kits,
// purchases with items, supplies with items (all settled but the newest of each
// kit) and the sales their settlements booked. The same seed gives the same data.
struct DataScale
{
    // How the descriptions read: our catalogue's fixed order of type, material,
    // stone, shape, size and reference; or a shop's own free wording, where a
    // few common words come on most products, with each type its own motifs,
    // colours usually before the metal, and pieces such as "ORA" inside words of
    // every kind (the data of another generator, on which searches behave otherwise).
    enum class Words { Catalogue, Shop };
    Words words = Words::Catalogue;
    int products = 100000;
    int kits = 200;
    int suppliers = 300;
    int purchases = 20000;
    int supplies = 50000;
    int itemsPerMovement = 5;
    quint32 seed = 20261212;
};

namespace DataGenerator {

void fill(Database &db, const DataScale &scale, const std::function<void(const QString &)> &progress = {});

// "ANEL PRATA 925 ZIRCÔNIA CORAÇÃO REF 01234"-like text for product number n;
// in the shop's wording "PINGENTE CRUZ ZIRCÔNIA VERDE FOLHEADO A OURO M4512"-like.
QString description(quint32 seed, int n, DataScale::Words words = DataScale::Words::Catalogue);

// The barcode of product n: 13 digits, unique per product.
QString barcode(int n);

}  // namespace DataGenerator
