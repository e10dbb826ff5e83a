// The configuration file's keys as the reader lists them when it meets one it does not know.
#pragma once

namespace rg::test {

constexpr const char* kAllConfigKeys =
    "one of `disabled-fields`, `no-title`, `number-of-authors`, `number-of-languages`, "
    "`number-of-file-churns`, `churn-pool-size`, `activity-months`, `exclude`, "
    "`ignore-author`, `no-merges`, `email`, `http-url`, `hide-token`, `include-hidden`, "
    "`language-types`, `text-colors`, `iso-time`, `number-separator`, `no-bold`, "
    "`ascii-input`, `ascii-colors`, `ascii-language`, `true-color`, `image`, "
    "`image-protocol`, `color-resolution`, `no-color-palette`, `no-art`, `nerd-fonts`, "
    "`output`";

}  // namespace rg::test
