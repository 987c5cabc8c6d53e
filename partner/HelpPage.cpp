/*
 * Builds the help page from the built-in template by putting the HTML-escaped partner link into
 * each "%s" slot. It then writes the page and the built-in picture into the help folder and opens
 * the page through the opener. ShowHelpPage picks the folder only on its first call and stores
 * both paths in the caller's strings, which later calls and DeleteHelpFiles reuse. Each write
 * first passes PrepareHelpFile, and any failed step ends in one general message.
 */
#include "partner/HelpPage.h"

#include "partner/HelpFolder.h"
#include "partner/Partner.h"
#include "site/PageFile.h"
#include "site/Reporter.h"

#include <cstddef>
#include <cstdio>

namespace linkveil {

namespace embedded {
extern const unsigned char kHelpPageTemplate[];
extern const std::size_t kHelpPageTemplate_SIZE;
extern const unsigned char kHelpPicture[];
extern const std::size_t kHelpPicture_SIZE;
} // namespace embedded

namespace help {

namespace {

constexpr char kWriteFailed[] = "Failed to write file %s";
constexpr char kHelpFailed[] = "Unable to show help through your Internet browser";

std::string_view View(const unsigned char* bytes, std::size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(bytes), size);
}

// WriteWholeFile, after making sure the file's place is ours alone.
bool WriteHelpFile(const std::string& path, std::string_view bytes, Reporter& reporter)
{
    // A refused place is reported with its path and nothing is written; ShowHelpPage then adds its
    // own general message.
    if (!PrepareHelpFile(path)) {
        ShowErrorFormatted(reporter, kWriteFailed, path);
        return false;
    }
    return WriteWholeFile(path, std::string(bytes), reporter);
}

} // namespace

std::string_view HelpPageTemplate()
{
    return View(embedded::kHelpPageTemplate, embedded::kHelpPageTemplate_SIZE);
}

std::string_view HelpPicture()
{
    return View(embedded::kHelpPicture, embedded::kHelpPicture_SIZE);
}

std::string EscapeHtml(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // Only these four characters change and apostrophes stay, so "a<b & c" becomes "a&lt;b &amp;
    // c".
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string BuildHelpPage(const std::string& partnerLink)
{
    const std::string_view page = HelpPageTemplate();
    const std::string link = EscapeHtml(partnerLink);
    std::string text;
    // Room for the template plus the three slots' links; a template with more slots only makes the
    // string grow.
    text.reserve(page.size() + 3 * link.size());
    std::size_t from = 0;
    // The search runs over the template, never over the text built so far, so a "%s" inside the
    // link is not replaced; template "a%sb%s" with link "x" gives "axbx".
    for (std::size_t slot = page.find("%s"); slot != std::string_view::npos; slot = page.find("%s", from)) {
        text.append(page, from, slot - from);
        text += link;
        from = slot + 2;
    }
    // The tail after the last slot, or the whole template when it has no slot.
    text.append(page, from, std::string_view::npos);
    return text;
}

} // namespace help

void ShowHelpPage(std::string& pagePath, std::string& picturePath, const std::string& partnerLink,
                  UrlOpener& opener, Reporter& reporter)
{
    // An empty pagePath marks the first call; both files then share the one folder.
    if (pagePath.empty()) {
        const std::string folder = help::ChooseHelpFolder();
        pagePath = folder + help::kPageName;
        picturePath = folder + help::kPictureName;
    }
    // The && chain writes the page before the picture and opens the page only when both writes
    // succeeded; showFailure is false, so kHelpFailed is the one message for every failure.
    const bool shown = help::WriteHelpFile(pagePath, help::BuildHelpPage(partnerLink), reporter)
        && help::WriteHelpFile(picturePath, help::HelpPicture(), reporter)
        && OpenInBrowser(pagePath, false, opener, reporter);
    if (!shown)
        reporter.error(help::kHelpFailed);
}

void DeleteHelpFiles(const std::string& pagePath, const std::string& picturePath)
{
    // An empty path means Help never ran; the result of std::remove is ignored.
    if (!pagePath.empty())
        std::remove(pagePath.c_str());
    if (!picturePath.empty())
        std::remove(picturePath.c_str());
}

} // namespace linkveil
