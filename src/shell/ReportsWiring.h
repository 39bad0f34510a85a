#pragma once

// Connects the lower layers' reports to analytics and the A/B groups: the game clock's online
// time a login day, and the profile's A/B groups when the data chain loads it.
namespace ReportsWiring {
void Connect();
}
