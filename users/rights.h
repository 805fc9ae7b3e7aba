#pragma once

namespace st::users {

// The part of the login state that lives outside the data module: the
// picture-editing right and the window that re-applies the rights after a
// login (the detail window).
class LoginRights {
  public:
    virtual ~LoginRights() = default;
    virtual bool pictureEditing() const = 0;
    virtual void setPictureEditing(bool on) = 0;
    virtual void ChangeLoginID() = 0;
};

}  // namespace st::users
