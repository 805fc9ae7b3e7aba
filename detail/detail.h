#pragma once
#include <QWidget>

#include "users/rights.h"

class QTabWidget;

namespace st::detail {

// The detail window: one entry's text, codes, law, terms, pictures, notes.
class TfrmDetail : public QWidget, public st::users::LoginRights {
    Q_OBJECT
  public:
    explicit TfrmDetail(QWidget* parent = nullptr);
    void FormCreate();
    // Wiring once the database is open.
    void OpenBases();
    // Applies the login state (after opening and after every login).
    void ChangeLoginID() override;
    bool pictureEditing() const override { return showPicEdit; }
    void setPictureEditing(bool on) override { showPicEdit = on; }

    bool showPicEdit = false;
    QTabWidget* pgcDetail;
};

}  // namespace st::detail
