/*
 * Asks the version service for a newer program version and offers it in a message box.
 * CheckForNewVersion starts the one shared request and StepPatchCheck moves it on each frame; the
 * answer passes through OnVersionAnswer to DeliverVersionAnswer, which reads the keys and calls
 * the caller's callback. OnPatchCheckResult is such a callback: it stores the offer and shows the
 * box, whose button ends in LaunchUpdater.
 */
#include "FrontEnd/PatchCheck.h"

#include <cstdio>

#include "FrontEnd/HttpGet.h"
#include "FrontEnd/InternetSettings.h"
#include "FrontEnd/KeyValueText.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/SettingsTexts.h"
#include "FrontEnd/WebLink.h"
#include "Interface/InterfaceManager.h"
#include "Platform/PlatTime.h"
#include "Game/GlobalObjects.h"

namespace {

struct PatchRequest
{
    HttpGet get;
    PatchCheckCallback callback = nullptr;
    int user = 0;
};

PatchRequest& Request()
{
    static PatchRequest* r = new PatchRequest;
    return *r;
}

std::string UrlEncode(const std::string& text)
{
    std::string out;
    // The unsigned type matters: isalnum must not get a negative value, and %02X then prints two
    // digits, which fit hex with the percent sign and the end mark. A blank becomes "%20".
    for (unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

void OnVersionAnswer(int result, const std::string& body, void*)
{
    PatchRequest& r = Request();
    const PatchCheckCallback callback = r.callback;
    // Cleared before the call, so the callback may start another check without its new entry being
    // wiped afterwards.
    r.callback = nullptr;
    DeliverVersionAnswer(result, body, callback, r.user);
}

}  // namespace

int CheckForNewVersion(int productId, const char* versionText, int distributionId, PatchCheckCallback callback,
                       int blocking, int user)
{
    if (!versionText || !callback)
        return 0;
    const InternetSettings& settings = InternetSettings::Get();
    char path[512];
    // Cut to 64 bytes before encoding, so the version takes at most 64 * 3 = 192 characters and
    // the path fits its 512.
    snprintf(path, sizeof path, "/motd/vercheck.asp?productid=%d&versionuniqueid=%s&distid=%d", productId,
             UrlEncode(std::string(versionText).substr(0, 64)).c_str(), distributionId);
    PatchRequest& r = Request();
    r.callback = callback;
    r.user = user;
    if (settings.versionServer.empty() ||
        !r.get.Start(settings.versionServer, settings.versionPort, path, OnVersionAnswer, nullptr)) {
        r.callback = nullptr;
        return 0;
    }
    // A blocking caller stays in this loop until the request ends, pausing 10 ms between steps;
    // otherwise StepPatchCheck must be called.
    while (blocking && r.get.IsRunning()) {
        r.get.Step();
        PlatTime_Sleep(10);
    }
    return 1;
}

void StepPatchCheck()
{
    Request().get.Step();
}

void DeliverVersionAnswer(int result, const std::string& body, PatchCheckCallback callback, int user)
{
    if (!callback)
        return;
    std::string value;
    // A failed GET, a missing key and a zero all give the same "nothing newer" call.
    if (result != 0 || !KeyValueText::Find(body, "newver", value) || KeyValueText::ToInt(value) == 0) {
        callback(0, 0, std::string(), 0, std::string(), user);
        return;
    }
    const int lockout = KeyValueText::Find(body, "lockout", value) && KeyValueText::ToInt(value) != 0 ? 1 : 0;
    std::string name;
    KeyValueText::Find(body, "newvername", name, 255);
    uint32_t fileId = 0;
    if (KeyValueText::Find(body, "fpfileid", value)) {
        const unsigned long n = strtoul(value.c_str(), nullptr, 10);
        // Where unsigned long has 64 bits, a number beyond 32 bits becomes 0 and is not cut:
        // 4294967296 gives 0.
        fileId = n > 0xffffffffUL ? 0 : static_cast<uint32_t>(n);
    }
    std::string url;
    KeyValueText::Find(body, "dlurl", url, 100);
    callback(1, lockout, name, fileId, url, user);
}

PatchOffer& GetPatchOffer()
{
    static PatchOffer offer;
    return offer;
}

void OnPatchCheckResult(int newer, int, const std::string& name, uint32_t fileId, const std::string& url, int)
{
    if (!newer || name == gVersionText.GetNarrow())
        return;
    // SetKind refuses while a box is open, and Close resets kind and callback, so closing has to
    // come before the new values are set.
    MessageBoxScreen::Close();
    // Kind 2 has two buttons with results 0 and 1, the values LaunchUpdater tests.
    MessageBoxScreen::SetKind(2, 1);
    MessageBoxScreen::SetCallback(LaunchUpdater, nullptr);
    PatchOffer& offer = GetPatchOffer();
    offer.fileId = fileId;
    offer.url = url;
    MessageBoxScreen::SetText(SettingsTexts::Text(340));
    MessageBoxScreen::Show();
    offer.pending = true;
    offer.promptActive = true;
}

void LaunchUpdater(int32_t button, void*)
{
    PatchOffer& offer = GetPatchOffer();
    offer.promptActive = false;
    if (button == 1) {
        if (offer.pending)
            InterfaceManager::StartGameFlow();
        return;
    }
    if (button == 0) {
        // The updater would take the file id, or else the address, as its
        // parameter. No updater program exists on this system, so its start
        // fails and the download page opens instead.
        GotoURL(offer.url.c_str(), 5);
        return;
    }
    MessageBoxScreen::Close();
}
