#include "window/builder.h"

#include "window/control_table.h"
#include "window/convertisseur.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace window {

namespace {

toolkit::NotifyEvent bound(TForm1& form, NotifyHandler handler)
{
    if (handler == nullptr)
        return {};
    return [&form, handler](TObject* sender) { (form.*handler)(sender); };
}

toolkit::KeyPressEvent bound(TForm1& form, KeyPressHandler handler)
{
    if (handler == nullptr)
        return {};
    return [&form, handler](TObject* sender, char& key) { (form.*handler)(sender, key); };
}

} // namespace

void buildWindow(TForm1& form)
{
    std::vector<std::pair<int, toolkit::TControl*>> tabStops;
    for (const ControlDef& def : controlTable()) {
        std::visit(
            [&](auto slot) {
                using Control = std::remove_pointer_t<std::remove_reference_t<decltype(form.*slot)>>;
                Control* control = form.add<Control>(def.props);
                form.*slot = control;
                if constexpr (requires { control->OnClick; })
                    control->OnClick = bound(form, def.onClick);
                if constexpr (requires { control->OnChange; }) {
                    control->OnChange = bound(form, def.onChange);
                    control->OnKeyPress = bound(form, def.onKeyPress);
                }
                if constexpr (std::is_base_of_v<toolkit::TControl, Control>) {
                    if (def.tabOrder >= 0)
                        tabStops.emplace_back(def.tabOrder, control);
                }
            },
            def.slot);
    }
    std::sort(tabStops.begin(), tabStops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<toolkit::TControl*> tabOrder;
    for (const auto& stop : tabStops)
        tabOrder.push_back(stop.second);
    form.finishBuilding(tabOrder);
    form.OnActivate = bound(form, formDef().onActivate);
}

} // namespace window
