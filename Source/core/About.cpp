/*
 * Builds the About box texts from build-time values: the product line joins the version and the
 * build date, and the mail link uses the product name as its subject.
 */
#include "core/About.h"

#include "core/BuildInfo.h"
#include "core/Texts.h"

namespace tarvex {

std::string AboutProductLine() { return std::string(kProductVersionText) + " - " + kBuildDateText; }

std::string ContactMailUrl(std::string_view address) {
    return "mailto:" + std::string(address) + "?Subject=" + kProductName;
}

const char* AboutRightsLine() { return build_info::kRightsLine; }
const char* AboutContactAddress() { return build_info::kContactEmail; }
const char* AboutWebPage() { return build_info::kWebPage; }
const char* InstalledHelpFromProgram() { return build_info::kHelpFromProgram; }

}  // namespace tarvex
