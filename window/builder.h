#pragma once

class TForm1;

namespace window {

// Creates every control of the control table on the window, in table order, with its stored
// properties and handlers. No handler runs while the window is being built.
void buildWindow(TForm1& form);

} // namespace window
