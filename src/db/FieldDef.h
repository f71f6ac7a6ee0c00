#pragma once

#include <QString>
#include <qnamespace.h>

class DataSet;

enum class FieldType { Integer, BigInt, Double, String, DateTime, Date, Time, Blob, Boolean };
enum class FieldKind { Data, Calculated, Lookup };

// Description of one field of a data set: what the engine reported (or what a
// memory table was given) plus the presentation settings that grids, edits and
// reports read.
struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;            // characters, for strings
    bool required = false;   // post refuses a null value
    FieldKind kind = FieldKind::Data;

    QString displayLabel;    // caption in grids and messages; the name when empty
    QString displayFormat;   // see DisplayFormat.h
    QString editMask;        // e.g. "!\(99\)9999-9999;0;_"
    int displayWidth = 0;    // pixels in grids; 0 = automatic
    bool visible = true;
    Qt::Alignment alignment = {};  // 0 = numbers right, the rest left

    // Lookup fields: the value is lookupResultField of the row of lookupDataSet
    // whose lookupKeyField equals this row's keyField.
    QString keyField;
    DataSet *lookupDataSet = nullptr;
    QString lookupKeyField;
    QString lookupResultField;

    QString label() const { return displayLabel.isEmpty() ? name : displayLabel; }
    // The display format the values are shown with: the display format, else
    // the edit mask of a field that is no date; empty when shown as they are.
    QString shownFormat() const;
    bool isNumeric() const { return type == FieldType::Integer || type == FieldType::BigInt || type == FieldType::Double; }
};
