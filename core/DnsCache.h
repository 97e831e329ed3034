#pragma once

// Empties the system's DNS resolver cache, as "ipconfig /flushdns" does, so that names looked up before a
// change of the hosts file take their new answers at once. False when the system has no such function or
// it failed.
bool flushDnsCache();
