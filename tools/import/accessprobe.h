#pragma once
#include <QString>

namespace st::import {

// What the first page of a file says about it.
struct AccessHeader {
    bool ok = false;
    int version = -1;  // 0 Jet 3, 1 Jet 4, 2 and up ACE (.accdb)
    int pageSize = 0;
    int codePage = 0;  // the code page Jet 3 text is in (1252, 1251, ...); 0 if none
    QString format;    // "Jet 3", "Jet 4", "ACE 12", ...
    QString problem;   // why it is not (or not a whole) Access file
};

// Reads only the header: the signature "Standard Jet DB" / "Standard ACE DB",
// the version byte, the code page (in the part of the header Jet hides under a
// fixed RC4 key), and whether the size is a whole number of pages (a
// truncated copy is not). Never throws.
AccessHeader ProbeAccessFile(const QString& path);

}  // namespace st::import
