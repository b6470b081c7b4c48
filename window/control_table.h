#pragma once

// The stored definition of the main window: its frame, and every control in creation order
// with its place, size, text, font, initial state, tab order and handlers.

#include "window/convertisseur.h"

#include <variant>
#include <vector>

namespace window {

// The member of TForm1 that designates the control; its type is the control's kind.
using ControlSlot = std::variant<TLabel * TForm1::*, TEdit * TForm1::*, TCheckBox * TForm1::*, TRadioButton * TForm1::*,
                                 TButton * TForm1::*, TBevel * TForm1::*, TImage * TForm1::*, TPrintDialog * TForm1::*>;
using NotifyHandler = void (TForm1::*)(TObject*);
using KeyPressHandler = void (TForm1::*)(TObject*, char&);

struct ControlDef
{
    ControlSlot slot;
    toolkit::ControlProps props;
    int tabOrder = -1; // -1: not reached by the Tab key
    NotifyHandler onClick = nullptr;
    NotifyHandler onChange = nullptr;
    KeyPressHandler onKeyPress = nullptr;
};

struct FormDef
{
    toolkit::FormProps props;
    NotifyHandler onCreate = nullptr;
    NotifyHandler onActivate = nullptr;
};

const FormDef& formDef();
const std::vector<ControlDef>& controlTable();

} // namespace window
