#pragma once
#include <optional>
#include <string>

namespace glyphary {

// The service base address: GLYPHARY_SERVICE_URL when set and not empty, else the build's default,
// with trailing "/" removed. Nothing when the value is not an http or https address, so a setting
// can never reach curl as anything but an address.
std::optional<std::string> service_base_address();

// True while the service base address differs from the build's default (a test or staging
// service), the only time a plain-http package address is accepted.
bool service_address_is_overridden();

// The product website address as a prefix that ends in "/", so that a download page that must lie
// under it cannot sit on a look-alike host ("https://site.example.evil/"). Nothing when the
// setting is not an http or https address; then no page lies under it.
std::optional<std::string> website_prefix();

}  // namespace glyphary
