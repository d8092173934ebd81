// Dialogs from resource templates bound to objects, the standard controls,
// data transfer and validators.
//
// A control object is made either new (parent, id, text and position: made
// by the parent's SetupWindow) or for a control of a dialog's template
// (parent and id: bound to that control when the dialog is set up; a
// template without the control leaves the object without a window, and its
// calls do nothing). Controls with a transfer buffer take part in the
// dialog's data transfer: into the controls after set-up, out of them at OK.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "owl/window.h"

namespace owl {

enum TransferDirection { kSetData, kGetData };

// A dialog from a template (a name, or a number through MAKEINTRESOURCE).
class Dialog : public Window {
 public:
  Dialog(Window *parent, const char *resource);
  Dialog(Window *parent, int resourceId) : Dialog(parent, MAKEINTRESOURCEA(resourceId)) {}
  ~Dialog() override;

  // Runs the dialog modally; answers the value it closed with, or -1 when
  // it cannot be made (a missing template).
  virtual int Execute();
  // Makes it modeless.
  bool Create() override;
  bool IsModal() const { return modal_; }

  // Binds the child objects to the template's controls, makes the new ones,
  // transfers the data into the controls.
  void SetupWindow() override;
  void CloseWindow(int retVal = IDCANCEL) override;
  void Destroy(int retVal = IDCANCEL) override;
  void TransferData(TransferDirection dir);
  // OK: when every control agrees (CanClose: validators), the data comes out
  // of the controls and the dialog closes with IDOK.
  virtual void CmOk();
  virtual void CmCancel();

  // IDOK and IDCANCEL, WM_INITDIALOG.
  bool Dispatch(Event &e) override;

 protected:
  void CommandChain(Chain &chain) override;
  const char *resource_;
  std::string resourceName_;
  bool modal_ = false;
};

// A validator checks an edit's text while it is typed and as a whole.
class Validator {
 public:
  virtual ~Validator() = default;
  // The text as a keystroke or a paste would make it; false refuses it (the
  // edit keeps its previous text).
  virtual bool IsValidInput(char *text, bool suppressFill) {
    (void)text;
    (void)suppressFill;
    return true;
  }
  // The whole text (at OK).
  virtual bool IsValid(const char *text) {
    (void)text;
    return true;
  }
  // Reports an invalid text.
  virtual void Error(Window *owner) { (void)owner; }
};

class Control : public Window {
 public:
  // A new control.
  Control(Window *parent, int id, const char *title, int x, int y, int w, int h);
  // The control of a dialog's template with this id.
  Control(Window *parent, int resourceId);
  bool FromResource() const { return fromResource_; }
  bool Create() override;
  virtual void Transfer(TransferDirection) {}

 protected:
  bool fromResource_;
};

class Static : public Control {
 public:
  Static(Window *parent, int id, const char *text, int x, int y, int w, int h);
  Static(Window *parent, int resourceId) : Control(parent, resourceId) {}
  const char *GetClassName() override { return "STATIC"; }
  void SetText(const char *t) { SetCaption(t); }
};

class Button : public Control {
 public:
  Button(Window *parent, int id, const char *text, int x, int y, int w, int h,
         bool isDefault = false);
  Button(Window *parent, int resourceId) : Control(parent, resourceId) {}
  const char *GetClassName() override { return "BUTTON"; }
};

class GroupBox : public Control {
 public:
  GroupBox(Window *parent, int id, const char *text, int x, int y, int w, int h);
  GroupBox(Window *parent, int resourceId) : Control(parent, resourceId) {}
  const char *GetClassName() override { return "BUTTON"; }
};

class CheckBox : public Control {
 public:
  CheckBox(Window *parent, int id, const char *text, int x, int y, int w, int h);
  CheckBox(Window *parent, int resourceId) : Control(parent, resourceId) {}
  const char *GetClassName() override { return "BUTTON"; }
  int GetCheck() const;
  void SetCheck(int state);
  void Toggle() { SetCheck(GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); }
  // Transfer as a uint16 0/1.
  void SetTransferBuffer(uint16_t *buf) { transfer_ = buf; }
  void Transfer(TransferDirection dir) override;

 protected:
  uint16_t *transfer_ = nullptr;
};

class RadioButton : public CheckBox {
 public:
  RadioButton(Window *parent, int id, const char *text, int x, int y, int w, int h);
  RadioButton(Window *parent, int resourceId) : CheckBox(parent, resourceId) {}
};

class Edit : public Control {
 public:
  Edit(Window *parent, int id, const char *text, int x, int y, int w, int h, int limit = 0,
       bool multiline = false);
  Edit(Window *parent, int resourceId, int limit = 0);
  ~Edit() override;
  const char *GetClassName() override { return "EDIT"; }
  void SetupWindow() override;

  // At most n characters (0: the control's own limit).
  void LimitText(int n);
  int GetLimit() const { return limit_; }
  std::string GetText() const { return Window::GetText(); }
  void SetText(const char *t) { SetCaption(t); }
  void GetSelection(int &start, int &end) const;
  void SetSelection(int start, int end);
  // The validator is owned by the edit.
  void SetValidator(Validator *v);
  Validator *GetValidator() const { return validator_.get(); }
  bool CanClose() override;
  // Transfer into a buffer of size bytes.
  void SetTransferBuffer(char *buf, size_t size) {
    transfer_ = buf;
    transferSize_ = size;
  }
  void Transfer(TransferDirection dir) override;

  OWL_MAP(Edit, Control)
    OWL_MESSAGE(WM_CHAR, EvChange)
    OWL_MESSAGE(WM_PASTE, EvChange)
    OWL_MESSAGE(WM_CUT, EvChange)
    OWL_MESSAGE(WM_CLEAR, EvChange)
    OWL_MESSAGE(WM_KEYDOWN, EvKeyDown)
  OWL_END_MAP()

 protected:
  LRESULT EvChange(WPARAM, LPARAM);
  LRESULT EvKeyDown(WPARAM, LPARAM);
  // Runs the default handling and takes the previous text back when the
  // validator refuses the result.
  LRESULT Validated();

  int limit_;
  std::unique_ptr<Validator> validator_;
  char *transfer_ = nullptr;
  size_t transferSize_ = 0;
};

// The strings and selection a list box transfers.
struct ListBoxData {
  std::vector<std::string> strings;
  std::vector<uintptr_t> itemData;
  int selIndex = -1;
  void AddString(const char *s, bool select = false);
  void Clear();
};

class ListBox : public Control {
 public:
  ListBox(Window *parent, int id, int x, int y, int w, int h);
  ListBox(Window *parent, int resourceId) : Control(parent, resourceId) {}
  const char *GetClassName() override { return "LISTBOX"; }

  int AddString(const char *s);
  int InsertString(const char *s, int index);
  int DeleteString(int index);
  void ClearList();
  int GetCount() const;
  int GetSelIndex() const;
  int SetSelIndex(int index);
  int GetTopIndex() const;
  int SetTopIndex(int index);
  uintptr_t GetItemData(int index) const;
  int SetItemData(int index, uintptr_t data);
  std::string GetString(int index) const;
  int GetItemHeight(int index = 0) const;
  int SetItemHeight(int index, int height);
  void SetHorizontalExtent(int extent);
  void SetTransferBuffer(ListBoxData *d) { transfer_ = d; }
  void Transfer(TransferDirection dir) override;

 protected:
  ListBoxData *transfer_ = nullptr;
};

// A combo box's strings, its selection and its edit text.
struct ComboBoxData {
  std::vector<std::string> strings;
  std::vector<uintptr_t> itemData;
  std::string selection;
  int selIndex = -1;
  // Adds a string; select makes it the selection.
  void AddString(const char *s, bool select = false);
  void Select(int index);
  void Clear();
};

class ComboBox : public Control {
 public:
  ComboBox(Window *parent, int id, int x, int y, int w, int h, DWORD style = CBS_DROPDOWN,
           int limit = 0);
  ComboBox(Window *parent, int resourceId, int limit = 0);
  const char *GetClassName() override { return "COMBOBOX"; }
  void SetupWindow() override;

  int AddString(const char *s);
  int InsertString(const char *s, int index);
  int DeleteString(int index);
  void ClearList();
  int GetCount() const;
  int GetSelIndex() const;
  int SetSelIndex(int index);
  int FindStringExact(const char *s, int after = -1) const;
  std::string GetString(int index) const;
  uintptr_t GetItemData(int index) const;
  int SetItemData(int index, uintptr_t data);
  // The edit field's text (a drop-down list's selected item).
  std::string GetText() const { return Window::GetText(); }
  void SetText(const char *t);
  void SetTransferBuffer(ComboBoxData *d) { transfer_ = d; }
  void Transfer(TransferDirection dir) override;

 protected:
  int limit_;
  ComboBoxData *transfer_ = nullptr;
};

// A scroll bar that moves its own thumb: lines and pages by its magnitudes.
class ScrollBar : public Control {
 public:
  ScrollBar(Window *parent, int id, int x, int y, int w, int h, bool horizontal);
  ScrollBar(Window *parent, int resourceId) : Control(parent, resourceId) {}
  const char *GetClassName() override { return "SCROLLBAR"; }
  void SetupWindow() override;

  void SetRange(int lo, int hi);
  void GetRange(int &lo, int &hi) const;
  int GetPosition() const;
  void SetPosition(int pos);
  int LineMagnitude = 1;
  int PageMagnitude = 10;
  bool HandleScrollCode(UINT code, int pos) override;

 protected:
  int lo_ = 0, hi_ = 100;
};

}  // namespace owl
