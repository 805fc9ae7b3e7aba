#pragma once
#include <QByteArray>
#include <QDialog>
#include <optional>

#include "pictures/picturestore.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;

namespace st::pictures {

class TPictureView;

// The picture edit dialog: a picture file, its title, description and
// origin. It keeps the file's own bytes; the picture shown is what our
// decoder made of them.
class TfrmEditFigure : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmEditFigure(QWidget* parent = nullptr);
    void FormCreate();

    // Empty fields, or those of a stored picture.
    void Prepare(const QString& title = {}, const QString& description = {},
                 const QByteArray& bytes = {}, const QString& ext = {});
    // Asks for a picture file and loads it.
    void btnLoadClick();
    // Loads a picture file; a file that cannot be shown is refused with a
    // message and the dialog keeps what it had.
    bool LoadFile(const QString& path);
    // The origin list, once per run, from the pictures page's origin tabs;
    // hidden when the page has none.
    void surePicOrigins(const QTabBar* tbcPicors);
    // Selects the list item at `position` (the origin tab's), then the item
    // of origin `id` when there is one.
    void SelectOrigin(int position, std::optional<int> id = std::nullopt);

    // What the dialog holds, to be stored for an entry.
    PictureRecord Record(int entryId) const;
    bool hasPicture() const { return !bytes_.isEmpty(); }

    QLineEdit* ediTitle;
    TPictureView* imgPicture;
    QPushButton* btnLoad;
    QLabel* lbExt;
    QLabel* lblOrigin;
    QComboBox* cbxOrigin;
    QPlainTextEdit* mmoDescrip;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    bool gotPicOrigins = false;

  private:
    void btnOkClick();
    QByteArray bytes_;
};

}  // namespace st::pictures
