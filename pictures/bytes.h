#pragma once
#include <QByteArray>
#include <QtGlobal>
#include <cstring>

namespace st::pictures {

// Bounds for every decoder: stored pictures come from anywhere.
inline constexpr qint64 kMaxPixels = 32LL * 1024 * 1024;  // 128 MB as ARGB32
inline constexpr qint64 kMaxRecords = 2'000'000;
inline constexpr int kMaxObjects = 65536;  // metafile object table slots
inline constexpr int kMaxSaveDepth = 1024;

inline bool PixelsAllowed(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width <= 1'000'000 && height <= 1'000'000 &&
           width * height <= kMaxPixels;
}

// A bounded little-endian view. Reads outside the view give 0, so a decoder
// can never read past its data; callers check has() where 0 would mislead.
class ByteView {
  public:
    ByteView() = default;
    ByteView(const uchar* data, qint64 size) : data_(data), size_(size < 0 ? 0 : size) {}
    explicit ByteView(const QByteArray& bytes)
        : ByteView(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()) {}

    qint64 size() const { return size_; }
    const uchar* data() const { return data_; }
    bool has(qint64 offset, qint64 length) const {
        return offset >= 0 && length >= 0 && offset <= size_ && length <= size_ - offset;
    }
    // The part from offset of at most length bytes (clipped to the view).
    ByteView mid(qint64 offset, qint64 length = -1) const {
        if (offset < 0 || offset > size_) return {};
        qint64 rest = size_ - offset;
        if (length < 0 || length > rest) length = rest;
        return ByteView(data_ + offset, length);
    }
    quint8 u8(qint64 o) const { return has(o, 1) ? data_[o] : 0; }
    quint16 u16(qint64 o) const { return has(o, 2) ? quint16(data_[o] | (data_[o + 1] << 8)) : 0; }
    qint16 i16(qint64 o) const { return qint16(u16(o)); }
    quint32 u32(qint64 o) const {
        return has(o, 4) ? quint32(data_[o]) | (quint32(data_[o + 1]) << 8) |
                               (quint32(data_[o + 2]) << 16) | (quint32(data_[o + 3]) << 24)
                         : 0;
    }
    qint32 i32(qint64 o) const { return qint32(u32(o)); }
    float f32(qint64 o) const {
        quint32 v = u32(o);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }

  private:
    const uchar* data_ = nullptr;
    qint64 size_ = 0;
};

}  // namespace st::pictures
