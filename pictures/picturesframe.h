#pragma once
#include <QList>
#include <QPixmap>
#include <QWidget>

#include "pictures/picture.h"
#include "pictures/picturelist.h"
#include "tree/showers.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabBar;

namespace st::db {
class Database;
}

namespace st::pictures {

// Shows one picture: a real one stretched to the control with its
// proportions kept, a placeholder at its own size (shrunk only when it
// does not fit); both centred.
class TPictureView : public QWidget {
    Q_OBJECT
  public:
    explicit TPictureView(QWidget* parent = nullptr);
    void setPicture(Picture picture, bool stretch);
    void clear() { setPicture(Picture(), false); }
    const Picture& picture() const { return picture_; }
    // On while a real picture is shown.
    bool stretch() const { return stretch_; }
    // Where the picture lands in a control of the given size.
    static QRectF placement(QSizeF natural, QSizeF area, bool stretch);

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    Picture picture_;
    bool stretch_ = false;
    QPixmap cache_;  // the picture drawn at the current placement
    QRect cacheRect_;
};

// The pictures of an entry: origin tabs, picture tabs, the picture and its
// description. The main window's and the detail window's pictures pages
// are this frame with different settings.
class TfamPictures : public QWidget {
    Q_OBJECT
  public:
    struct Settings {
        bool heading = false;      // the entry's title above the pictures
        bool saveButton = false;   // "save picture"
        bool printButton = false;  // "print": the window that has it connects it
    };
    explicit TfamPictures(Settings settings, QWidget* parent = nullptr);

    void SetDatabase(st::db::Database* db) { db_ = db; }
    // Origin tabs; without any, the pictures are listed without origins.
    void SetPicorTabs(const QList<PictureOrigin>& origins);
    // The viewer: the pictures of entry nid.
    void FillPictures(int nid, bool freget);
    st::tree::proArShower shower() {
        return st::tree::proArShower::of(this, &TfamPictures::FillPictures);
    }
    void tcoImagesChange();
    void tbcPicorsChange();
    void btnSavePictClick();
    // Adds a tab for a newly stored picture, selects it and shows it.
    void addPictureTab(int pictureId, const QString& title);
    // The caption an untitled picture gets as the n-th untitled one.
    static QString untitledTitle(int n);
    // The stored picture on display (found is false for none or a placeholder).
    const StoredPicture& shownPicture() const { return shown_; }
    // The selected picture tab's picture id, 0 for none.
    int selectedPictureId() const;

    // How the last FillPictures ended.
    enum class FillResult { NoEntry, Failed, Listed };
    FillResult lastFill = FillResult::NoEntry;

    // Writes the picture shown to path in its stored format; false with
    // *error when nothing real is shown or the file cannot be written.
    bool SavePicture(const QString& path, QString* error) const;

    const Settings settings;
    QLabel* lblCaption = nullptr;  // with Settings::heading only
    QTabBar* tbcPicors;
    QTabBar* tcoImages;
    TPictureView* imgPictur;
    QLabel* Label3;
    QPlainTextEdit* mmoDecription;
    QPushButton* btnSavePict = nullptr;   // with Settings::saveButton only
    QPushButton* btnPrintPict = nullptr;  // with Settings::printButton only

    int fig_eccn_shown = -2;
    int fig_real_shown = -1;  // whose pictures are listed, -1 for a placeholder
    bool withOrigins = false;

  signals:
    // After every FillPictures: lastFill, the tabs and fig_real_shown are new.
    void filled();

  private:
    void clearAll();
    void showPlaceholder(Placeholder p);
    void LoadImage(int piid);
    void updateSaveButton();

    st::db::Database* db_ = nullptr;
    StoredPicture shown_;
};

}  // namespace st::pictures
