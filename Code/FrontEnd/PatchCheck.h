// The check for a newer program version when the Internet game browser
// opens: a GET of "/motd/vercheck.asp?productid=..&versionuniqueid=..&distid=.."
// at the version service of the settings, whose answer holds backslash keys
// ("\newver\", "\newvername\", "\lockout\", "\fpfileid\", "\dlurl\"). A newer
// version is offered in a message box; accepting opens the download page
// (no updater program exists on this system), declining returns to the main
// menu.
#pragma once

#include <cstdint>
#include <string>

typedef void (*PatchCheckCallback)(int newer, int lockout, const std::string& name, uint32_t fileId,
                                   const std::string& url, int user);

// The game's numbers at the version service.
constexpr int PATCH_PRODUCT_ID = 10461;
constexpr int PATCH_DISTRIBUTION_ID = 0;
// The updater program's name in the start-up folder.
constexpr const char* PATCH_UPDATER_FILE = "Zodazevi.exe";

// 0 when the version text or the callback is missing or the request could
// not be started; else 1. A blocking check steps the request until it ends.
int CheckForNewVersion(int productId, const char* versionText, int distributionId, PatchCheckCallback callback,
                       int blocking, int user);
// The per-frame step of a running check.
void StepPatchCheck();
// Reads a version service answer (result 0 = the GET succeeded) and calls the
// callback once with what it says.
void DeliverVersionAnswer(int result, const std::string& body, PatchCheckCallback callback, int user);

// The browser's side of the offer.
struct PatchOffer
{
    bool promptActive = false;
    bool pending = false;
    uint32_t fileId = 0;
    std::string url;
};
PatchOffer& GetPatchOffer();
// The browser's result callback: shows the offer (text 340) for a newer
// version whose name differs from the own version text.
void OnPatchCheckResult(int newer, int lockout, const std::string& name, uint32_t fileId, const std::string& url,
                        int user);
// The offer box's result: 0 accept (download page), 1 decline (main menu).
void LaunchUpdater(int32_t button, void* user = nullptr);
