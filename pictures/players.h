#pragma once
#include <memory>

#include "bytes.h"

namespace st::pictures {
class GdiPlayer;

// The record loops; each stops at the end record, a bad record size or the
// record cap.
void PlayEmfRecords(ByteView file, GdiPlayer& player);
void PlayWmfRecords(ByteView records, GdiPlayer& player);

// Whether an EMF file's drawing is its EMF+ records: EMF+ only files, and
// dual files whose GDI copy is missing. Dual files otherwise keep GDI.
bool EmfPlusDraws(ByteView file);

// Plays the EMF+ records carried in EMF comments on the GDI player's painter.
class EmfPlusPlayer {
  public:
    EmfPlusPlayer(GdiPlayer& gdi, qreal devicePixelsPerMm);
    ~EmfPlusPlayer();
    EmfPlusPlayer(const EmfPlusPlayer&) = delete;
    EmfPlusPlayer& operator=(const EmfPlusPlayer&) = delete;
    // records: one comment's data after the "EMF+" signature.
    void play(ByteView records);

  private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace st::pictures
