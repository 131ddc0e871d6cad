#pragma once

namespace quoma::framework {

class App;

// The framework's own page operations: events ("plugin:event|…") and resources
// ("plugin:resources|close").
void register_event_commands(App& app);
void register_resource_commands(App& app);

}  // namespace quoma::framework
