/*
 * Builds and runs the pictures page: an origin tab bar on the right, a picture tab bar, a view
 * that draws the selected picture, and its read-only description. FillPictures clears the page,
 * asks ListPictures for the entry's tabs filtered by the selected origin tab, then either shows a
 * placeholder or loads the selected tab through tcoImagesChange and LoadImage. shown_ holds the
 * stored picture on display; updateSaveButton, SavePicture and btnSavePictClick all require it
 * found, the view stretched (a real picture, not a placeholder) and a kind with a save suffix.
 * Changing the origin tab refills the same entry with freget set, and FillEnd emits filled on
 * every return from FillPictures.
 */
#include "pictures/picturesframe.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/core/safefile.h"
#include "app/ui/datamodule.h"
#include "app/ui/messages.h"
#include "db/database.h"

namespace st::pictures {

namespace {

// Creates a W under parent and sets its object name from the Latin-1 text, so the widget can be
// looked up by that name.
template <class W>
W* named(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Colour painted under each origin icon where the bitmap does not reach; the mask in OriginIcons
// is built from pixels of exactly this colour.
const QColor kIconTransparent(192, 192, 192);

// The origin icons, all of the largest size: smaller bitmaps are widened
// with the transparent colour, which then becomes transparent.
QList<QIcon> OriginIcons(const QList<PictureOrigin>& origins) {
    // Holds one image per origin, null where there is no icon or decoding fails, so the second
    // loop's indexes match the origins.
    QList<QImage> images;
    QSize largest(0, 0);
    for (const PictureOrigin& o : origins) {
        QString error;
        const Picture p = o.icon.isEmpty() ? Picture() : DecodePicture(o.icon, ".bmp", &error);
        QImage img = p.isNull() ? QImage() : p.render();
        images.append(img);
        // Grows to the widest and tallest icon seen; e.g. 16x16 and 24x12 give 24x16.
        largest = largest.expandedTo(img.size());
    }
    QList<QIcon> icons;
    for (const QImage& img : images) {
        // largest stays empty when every image is null, and then every icon is null.
        if (img.isNull() || largest.isEmpty()) {
            icons.append(QIcon());
            continue;
        }
        QImage padded(largest, QImage::Format_RGB32);
        padded.fill(kIconTransparent);
        // Drawn at the top-left, so the strip right of or below a smaller bitmap keeps the
        // transparent colour.
        QPainter(&padded).drawImage(0, 0, img);
        QPixmap pm = QPixmap::fromImage(padded);
        pm.setMask(QBitmap::fromImage(padded.createMaskFromColor(kIconTransparent.rgb())));
        icons.append(QIcon(pm));
    }
    return icons;
}

// Uses the data module's name_list entry "Picture" when the module exists and has one; otherwise
// the default keeps its trailing space so the number follows directly.
QString UntitledWord() {
    if (st::app::TdmMain* dm = st::app::TdmMain::instance())
        if (auto w = dm->name_list.value(QStringLiteral("Picture"))) return *w;
    return QStringLiteral("Picture ");
}

// Sets lastFill and signals it on every way out of a fill.
struct FillEnd {
    TfamPictures* frame;
    // Runs on every return from FillPictures, the early ones included, so listeners also hear of
    // fills that found nothing or failed.
    ~FillEnd() { emit frame->filled(); }
};

}  // namespace

// ---- the picture control --------------------------------------------------

TPictureView::TPictureView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(40, 40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TPictureView::setPicture(Picture picture, bool stretch) {
    picture_ = std::move(picture);
    stretch_ = stretch;
    // Dropping the cache makes the next paint render the new picture.
    cache_ = QPixmap();
    update();
}

QRectF TPictureView::placement(QSizeF natural, QSizeF area, bool stretch) {
    // An empty rectangle when the picture or the control has no size; paintEvent then draws
    // nothing.
    if (natural.isEmpty() || area.isEmpty()) return {};
    QSizeF size = natural;
    // Scaled when stretching or when either side overflows; e.g. natural 200x100 in a 100x100 area
    // becomes 100x50, placed at (0, 25).
    if (stretch || size.width() > area.width() || size.height() > area.height())
        size.scale(area, Qt::KeepAspectRatio);
    return QRectF(QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                  size);
}

void TPictureView::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    const QRect target =
        placement(picture_.naturalSize(), QSizeF(size()), stretch_).toAlignedRect();
    if (target.isEmpty()) return;
    // Metafiles are played once per size, not on every repaint.
    if (cache_.isNull() || cacheRect_ != target) {
        // Rendered at the target size on a transparent background and reused until the placement
        // changes, e.g. on a resize.
        cache_ = QPixmap::fromImage(picture_.render(target.size(), Qt::transparent));
        cacheRect_ = target;
    }
    QPainter(this).drawPixmap(target.topLeft(), cache_);
}

// ---- the frame ------------------------------------------------------------

TfamPictures::TfamPictures(Settings s, QWidget* parent) : QWidget(parent), settings(s) {
    setObjectName(QStringLiteral("famPictures"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    if (settings.heading) {
        lblCaption = named<QLabel>(this, "lblCaption");
        lblCaption->setWordWrap(true);
        QFont bold = lblCaption->font();
        bold.setBold(true);
        lblCaption->setFont(bold);
        v->addWidget(lblCaption);
    }
    auto* h = new QHBoxLayout;
    h->setSpacing(0);
    v->addLayout(h, 1);
    auto* inner = new QVBoxLayout;
    inner->setSpacing(2);
    h->addLayout(inner, 1);
    tbcPicors = named<QTabBar>(this, "tbcPicors");
    // RoundedEast gives vertical tabs on the right edge; the layout aligns them to the top.
    tbcPicors->setShape(QTabBar::RoundedEast);
    tbcPicors->setExpanding(false);
    tbcPicors->setUsesScrollButtons(true);
    h->addWidget(tbcPicors, 0, Qt::AlignTop);

    tcoImages = named<QTabBar>(this, "tcoImages");
    tcoImages->setDocumentMode(true);
    tcoImages->setExpanding(false);
    tcoImages->setUsesScrollButtons(true);
    tcoImages->setElideMode(Qt::ElideNone);
    inner->addWidget(tcoImages);
    imgPictur = named<TPictureView>(this, "imgPictur");
    inner->addWidget(imgPictur, 3);
    Label3 = named<QLabel>(this, "Label3");
    Label3->setText(QStringLiteral("Опис"));
    inner->addWidget(Label3);
    mmoDecription = named<QPlainTextEdit>(this, "mmoDecription");
    mmoDecription->setReadOnly(true);
    mmoDecription->setMaximumHeight(90);
    inner->addWidget(mmoDecription, 1);
    // The button row exists only when a button is asked for; buttons not asked for stay null,
    // which updateSaveButton checks.
    if (settings.saveButton || settings.printButton) {
        auto* row = new QHBoxLayout;
        row->addStretch();
        if (settings.saveButton) {
            btnSavePict = named<QPushButton>(this, "btnSavePict");
            btnSavePict->setText(QStringLiteral("Зберігти зобр."));
            row->addWidget(btnSavePict);
            connect(btnSavePict, &QPushButton::clicked, this,
                    st::app::Guarded([this] { btnSavePictClick(); }));
        }
        if (settings.printButton) {
            btnPrintPict = named<QPushButton>(this, "btnPrintPict");
            btnPrintPict->setText(QStringLiteral("Друк"));
            row->addWidget(btnPrintPict);
        }
        inner->addLayout(row);
    }
    // Both tab bars load through currentChanged; the code that refills them blocks their signals
    // so a refill does not start another load.
    connect(tcoImages, &QTabBar::currentChanged, this,
            st::app::Guarded([this] { tcoImagesChange(); }));
    connect(tbcPicors, &QTabBar::currentChanged, this,
            st::app::Guarded([this] { tbcPicorsChange(); }));
    updateSaveButton();
}

void TfamPictures::SetPicorTabs(const QList<PictureOrigin>& origins) {
    // Blocked so removing and adding tabs does not call tbcPicorsChange and refill the page.
    const QSignalBlocker quiet(tbcPicors);
    while (tbcPicors->count()) tbcPicors->removeTab(0);
    const QList<QIcon> icons = OriginIcons(origins);
    for (qsizetype i = 0; i < origins.size(); ++i) {
        const int at = tbcPicors->addTab(icons[i], origins[i].name);
        // The tab keeps the origin id, which FillPictures reads back as the filter.
        tbcPicors->setTabData(at, origins[i].id);
    }
    if (!icons.isEmpty() && !icons.front().isNull())
        tbcPicors->setIconSize(icons.front().availableSizes().value(0, QSize(16, 16)));
    tbcPicors->setCurrentIndex(origins.isEmpty() ? -1 : 0);
    tbcPicors->setVisible(!origins.isEmpty());
    // Without origin tabs the listing runs without origins.
    withOrigins = !origins.isEmpty();
}

void TfamPictures::clearAll() {
    imgPictur->clear();
    shown_ = StoredPicture();
    {
        const QSignalBlocker quiet(tcoImages);
        while (tcoImages->count()) tcoImages->removeTab(0);
    }
    mmoDecription->clear();
    if (lblCaption) lblCaption->clear();
    updateSaveButton();
}

void TfamPictures::showPlaceholder(Placeholder p) {
    imgPictur->setPicture(PlaceholderPicture(p), false);
    updateSaveButton();
}

void TfamPictures::FillPictures(int nid, bool freget) {
    // A repeat request for the entry already shown is skipped unless freget forces it;
    // fig_eccn_shown starts at -2 so the first call always fills.
    if (!freget && nid == fig_eccn_shown) return;
    fig_eccn_shown = nid;
    // Stays -1 on every early return below, so no owner is reported unless a listing names one.
    fig_real_shown = -1;
    lastFill = FillResult::NoEntry;
    // Declared after lastFill is set, and each return below sets lastFill first, so filled reports
    // the final result.
    const FillEnd end{this};
    clearAll();
    // Entry ids of 0 or below, or no database, leave the page empty with NoEntry.
    if (nid <= 0 || !db_) return;
    ListingOptions options;
    options.withOrigins = withOrigins;
    // The selected origin tab's id filters the listing; with no tab selected every picture is
    // listed.
    if (tbcPicors->currentIndex() >= 0)
        options.originFilter = tbcPicors->tabData(tbcPicors->currentIndex()).toInt();
    options.untitledWord = UntitledWord();
    PictureListing listing;
    try {
        listing = ListPictures(*db_, nid, options);
    } catch (const st::db::DbError&) {
        // An unreadable picture table leaves the page empty.
        lastFill = FillResult::Failed;
        return;
    }
    if (!listing.entryFound) return;
    lastFill = FillResult::Listed;
    if (lblCaption) lblCaption->setText(listing.entryTitle);
    fig_real_shown = listing.ownerId;
    {
        // Blocked so selecting the first tab does not load it before the placeholder is decided;
        // the single load happens at the end.
        const QSignalBlocker quiet(tcoImages);
        for (const PictureTab& t : listing.tabs) {
            const int at = tcoImages->addTab(t.title);
            tcoImages->setTabData(at, t.pictureId);
        }
        tcoImages->setCurrentIndex(listing.tabs.isEmpty() ? -1 : 0);
    }
    // A placeholder named by the listing replaces the picture; otherwise the selected tab, if any,
    // is loaded.
    if (listing.placeholder != Placeholder::None)
        showPlaceholder(listing.placeholder);
    else
        tcoImagesChange();
}

QString TfamPictures::untitledTitle(int n) {
    return UntitledWord() + QString::number(n);
}

int TfamPictures::selectedPictureId() const {
    const int i = tcoImages->currentIndex();
    return i < 0 ? 0 : tcoImages->tabData(i).toInt();
}

void TfamPictures::addPictureTab(int pictureId, const QString& title) {
    // For a later tab setCurrentIndex changes the selection and currentChanged loads it; for the
    // first, addTab has already made it current, so no second load follows.
    const int at = tcoImages->addTab(title);
    tcoImages->setTabData(at, pictureId);
    // The first tab is selected (and shown) as it is added.
    tcoImages->setCurrentIndex(at);
}

void TfamPictures::tcoImagesChange() {
    const int i = tcoImages->currentIndex();
    // With no tab selected the view is emptied and shown_ reset, which turns saving off.
    if (i < 0) {
        imgPictur->clear();
        shown_ = StoredPicture();
        updateSaveButton();
        return;
    }
    LoadImage(tcoImages->tabData(i).toInt());
}

void TfamPictures::LoadImage(int piid) {
    // Cleared first, so a missing row or no database leaves an empty view with saving off.
    imgPictur->clear();
    mmoDecription->clear();
    shown_ = StoredPicture();
    if (db_) {
        // The busy cursor lasts to the end of this block, over both the read and the decode.
        const st::app::BusyCursor busy;
        shown_ = LoadStoredPicture(*db_, piid);
        if (shown_.found) {
            QString error;
            // An extension without a decoder shows no picture, but the
            // description still.
            Picture p = shown_.kind() == PictureKind::None
                            ? Picture()
                            : DecodePicture(shown_.bytes, shown_.ext, &error);
            // Real pictures are stretched; stretch() being true is what marks a real picture for
            // saving.
            imgPictur->setPicture(std::move(p), true);
            mmoDecription->setPlainText(shown_.caption);
        }
    }
    updateSaveButton();
}

void TfamPictures::tbcPicorsChange() {
    // Refills the entry on display under the new origin filter; freget forces it although the
    // entry is unchanged.
    FillPictures(fig_eccn_shown, true);
}

void TfamPictures::updateSaveButton() {
    // A placeholder is shown unstretched, so it never enables saving.
    if (btnSavePict)
        btnSavePict->setEnabled(imgPictur->stretch() && shown_.found &&
                                !SaveFilterFor(shown_.kind()).suffix.isEmpty());
}

bool TfamPictures::SavePicture(const QString& path, QString* error) const {
    // The same checks as updateSaveButton, so a direct call succeeds only when the button would be
    // enabled.
    if (!imgPictur->stretch() || !shown_.found || SaveFilterFor(shown_.kind()).suffix.isEmpty()) {
        if (error) *error = QStringLiteral("No picture is shown.");
        return false;
    }
    // Writes the stored bytes unchanged, not the decoded picture.
    return st::app::WriteFileSafely(path, shown_.bytes, error);
}

void TfamPictures::btnSavePictClick() {
    if (!imgPictur->stretch() || !shown_.found) return;
    const SaveFilter f = SaveFilterFor(shown_.kind());
    if (f.suffix.isEmpty()) return;
    // The filter offers only the shown picture's kind; the default suffix is added when the chosen
    // name has none.
    QFileDialog dialog(window(), QString(), QString(), f.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(f.suffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString error;
    // Only a failed write shows a message; a cancelled dialog returns quietly.
    if (!SavePicture(dialog.selectedFiles().front(), &error)) st::app::ShowMessage(error);
}

}  // namespace st::pictures
