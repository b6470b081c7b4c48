#include "window/builder.h"

#include "window/control_table.h"
#include "window/convertisseur.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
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
    std::map<std::string, toolkit::TControl*, std::less<>> byName;
    std::vector<std::pair<toolkit::TControl*, std::string>> descriptions;
    std::vector<std::pair<toolkit::TRadioButton*, std::string>> groupLabels;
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
                    byName.emplace(def.props.name, control);
                    if (!def.props.describedBy.empty())
                        descriptions.emplace_back(control, def.props.describedBy);
                }
                if constexpr (std::is_same_v<toolkit::TRadioButton, Control>) {
                    if (!def.props.groupLabel.empty())
                        groupLabels.emplace_back(control, def.props.groupLabel);
                }
            },
            def.slot);
    }
    const auto labelNamed = [&byName](const toolkit::TControl& control, const std::string& name) -> toolkit::TLabel& {
        const auto found = byName.find(name);
        auto* label = found != byName.end() ? dynamic_cast<toolkit::TLabel*>(found->second) : nullptr;
        if (label == nullptr)
            throw std::logic_error("control table: " + control.name() + " refers to " + name + ", which is no label");
        return *label;
    };
    for (const auto& [control, labelName] : descriptions)
        labelNamed(*control, labelName).describe(*control);
    for (const auto& [radio, labelName] : groupLabels)
        radio->setGroupLabel(labelNamed(*radio, labelName));
    std::sort(tabStops.begin(), tabStops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<toolkit::TControl*> tabOrder;
    for (const auto& stop : tabStops)
        tabOrder.push_back(stop.second);
    form.finishBuilding(tabOrder);
    form.OnActivate = bound(form, formDef().onActivate);
}

} // namespace window
