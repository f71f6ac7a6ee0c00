#!/usr/bin/env python3
"""Reads a spreadsheet back as others do, for the export tests; prints JSON.

  readback.py csv FILE    the rows as Python's csv module reads them (UTF-8, ';')
  readback.py xlsx FILE   the cells of the first sheet of an .xlsx file: a number as
                          a number, a text as a text, a formula as {"formula": ...}
"""
import csv
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}


def read_csv(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        return list(csv.reader(f, delimiter=";"))


def column_index(ref):
    letters = re.match(r"[A-Z]+", ref).group(0)
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - ord("A") + 1
    return n - 1


def read_xlsx(path):
    book = zipfile.ZipFile(path)
    shared = []
    if "xl/sharedStrings.xml" in book.namelist():
        for si in ET.fromstring(book.read("xl/sharedStrings.xml")).findall("m:si", NS):
            shared.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
    sheet = ET.fromstring(book.read("xl/worksheets/sheet1.xml"))
    rows = []
    for row in sheet.find("m:sheetData", NS).findall("m:row", NS):
        cells = []
        for c in row.findall("m:c", NS):
            index = column_index(c.get("r"))
            while len(cells) < index:
                cells.append(None)
            formula = c.find("m:f", NS)
            value = c.find("m:v", NS)
            kind = c.get("t")
            if formula is not None:
                cells.append({"formula": formula.text})
            elif kind == "s":
                cells.append(shared[int(value.text)])
            elif kind == "inlineStr":
                cells.append("".join(t.text or "" for t in c.iter("{%s}t" % NS["m"])))
            elif kind == "str":
                cells.append(value.text if value is not None else "")
            elif value is not None:
                cells.append(float(value.text))
            else:
                cells.append(None)
        rows.append(cells)
    return rows


if __name__ == "__main__":
    mode, path = sys.argv[1], sys.argv[2]
    rows = read_csv(path) if mode == "csv" else read_xlsx(path)
    json.dump(rows, sys.stdout, ensure_ascii=False)
