#pragma once
#include "bytes.h"

namespace st::pictures {
class GdiPlayer;

// The record loops; each stops at the end record, a bad record size or the
// record cap.
void PlayEmfRecords(ByteView file, GdiPlayer& player);
void PlayWmfRecords(ByteView records, GdiPlayer& player);

}  // namespace st::pictures
