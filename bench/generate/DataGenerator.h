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

// "ANEL PRATA 925 ZIRCÔNIA CORAÇÃO REF 01234"-like text for product number n.
QString description(quint32 seed, int n);

// The barcode of product n: 13 digits, unique per product.
QString barcode(int n);

}  // namespace DataGenerator
