// The RTF reader's header tables: the fonts and colours a document
// declares before its text.
#include "text/rtfreaderimpl.h"

namespace st::text::rtf::reader {

QColor Reader::Color(int index) const {
    if (index < 0 || size_t(index) >= colors_.size()) return QColor();
    return colors_[size_t(index)];
}

void Reader::CommitFont() {
    if (!curFontActive_) return;
    curFontActive_ = false;
    if (fonts_.size() >= kMaxTableSize && !fonts_.contains(curFontIndex_)) return;
    curFont_.name = curFont_.name.trimmed();
    curFont_.families = QStringList{curFont_.name};
    fonts_.insert(curFontIndex_, curFont_);
    cpDirty_ = true;
    runFormatValid_ = false;
    formatCache_.clear();
}

void Reader::CommitColor() {
    if (colors_.size() < size_t(kMaxTableSize))
        colors_.push_back(colorGiven_ ? QColor(red_, green_, blue_) : QColor());
    formatCache_.clear();
    red_ = green_ = blue_ = 0;
    colorGiven_ = false;
}

}  // namespace st::text::rtf::reader
