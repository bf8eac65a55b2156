// The result pages the redirect server shows the browser: a fixed template
// filled with the heading, the message, the links and the images.
#include <cstring>

#include "foundation/io/file_handle.h"
#include "web/oauth/oauth_client_engine.h"

namespace velquor {

namespace {

constexpr char kStyle[] =
    "      body {\n"
    "        font: 16px \"Segoe UI\", \"Helvetica Neue\", Tahoma, Arial, Verdana, sans-serif;\n"
    "        color: #373f43;\n"
    "        margin: 0;\n"
    "        padding: 0;\n"
    "        width: 100%;\n"
    "        height: 100%;\n"
    "      }\n"
    "      img {\n"
    "        width: 100%;\n"
    "      }\n"
    "      #header_container {\n"
    "        position: fixed;\n"
    "        height: 70px;\n"
    "        background: white;\n"
    "        border-bottom: 1px solid gainsboro;\n"
    "        z-index: 900;\n"
    "      }\n"
    "      #main .container {\n"
    "        width: 100vw;\n"
    "        height: 100vh;\n"
    "        text-align: center;\n"
    "      }\n"
    "      .menu-row, .row, .row:before, .row:after {\n"
    "        box-sizing: border-box;\n"
    "      }\n"
    "      .section-menu, #submenu_container .row, .menu-logo-column {\n"
    "        display: inline-block;\n"
    "      }\n"
    "      a {\n"
    "        color: #177cb8;\n"
    "        text-decoration: none;\n"
    "      }\n"
    "      #footer, .fixed-footer {\n"
    "        width: 100%;\n"
    "      }\n"
    "      .result {\n"
    "        width: calc(100% - 40px);\n"
    "        max-width: 500px;\n"
    "        position: absolute;\n"
    "        left: 50%;\n"
    "        top: calc(50% - 50px);\n"
    "        transform: translate(-50%, -50%);\n"
    "        padding: 20px;\n"
    "      }\n"
    "      @media screen and (max-width: 901px) {\n"
    "        .result {\n"
    "          top: 50%;\n"
    "        }\n"
    "      }\n"
    "      .result-container {\n"
    "        width: 100%;\n"
    "        height: 100%;\n"
    "        border-radius: 5px;\n"
    "        border: 1px solid #cecece;\n"
    "      }\n"
    "      .result-header {\n"
    "        padding: 15px 30px;\n"
    "        border-bottom: 1px solid #cecece;\n"
    "        text-align: center;\n"
    "        font-weight: bolder;\n"
    "      }\n"
    "      .result-body {\n"
    "        padding: 50px 30px 30px;\n"
    "      }\n"
    "      .product-icon {\n"
    "        width: 150px;\n"
    "        height: auto;\n"
    "        margin: 30px auto 60px;\n"
    "      }\n"
    "      .result-body p {\n"
    "        font-size: 15px;\n"
    "        text-align: center;\n"
    "        margin-bottom: 5px;\n"
    "      }\n"
    "      .result-legal {\n"
    "        padding: 10px;\n"
    "        font-size: 13px;\n"
    "      }\n"
    "      .result-legal .left {\n"
    "        float: left;\n"
    "      }\n"
    "      .result-legal .left .logo {\n"
    "        width: 120px;\n"
    "        display: block;\n"
    "      }\n"
    "      .result-legal .left .logo svg {\n"
    "        width: 100%;\n"
    "      }\n"
    "      .result-legal .right {\n"
    "        text-align: right;\n"
    "      }\n"
    "      .result-legal .right a {\n"
    "        color: #aeaeae;\n"
    "        margin: 0 5px;\n"
    "      }\n";

int Line(ByteString& out, const char* text) {
  return out.AppendText(text) == kOk && out.AppendChar('\n') == kOk ? kOk : kOutOfMemory;
}

}  // namespace

int OAuthClientEngine::BuildImageMarkup(const char* source, ByteString& out) {
  out.Clear();
  if (source == nullptr || *source == 0) return kOk;
  if (std::strncmp(source, "http://", 7) == 0 || std::strncmp(source, "https://", 8) == 0) {
    return out.AppendFormat("<img src=\"%s\" />", source) == kOk ? kOk : kOutOfMemory;
  }
  if (!FileHandle::Exists(source)) return kOk;
  ByteString file;
  const int rc = FileHandle::ReadWholeFile(source, file);
  if (rc != kOk) return rc;
  const size_t n = std::strlen(source);
  if (n >= 4 && std::strcmp(source + n - 4, ".svg") == 0) return out.CopyFrom(file);
  if (out.AppendText("<img src=\"data:image/png;base64,") != kOk ||
      out.AppendBase64(file.Data(), file.Length(), 1, 64, 0) != kOk || out.AppendText("\" />") != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}

int OAuthClientEngine::BuildResultPage(const char* heading, const char* message, ByteString& out) {
  out.Clear();
  int rc = Line(out, "<!DOCTYPE html>");
  if (rc == kOk) rc = Line(out, "<html xmlns=\"http://www.w3.org/1999/xhtml\">");
  if (rc == kOk) rc = Line(out, "<head>");
  if (rc == kOk) rc = out.AppendFormat("  <title>%s</title>\n", heading) == kOk ? kOk : kOutOfMemory;
  if (rc == kOk) rc = Line(out, "  <style>");
  if (rc == kOk) rc = out.AppendText(kStyle) == kOk ? kOk : kOutOfMemory;
  for (const char* text : {"    </style>", "</head>", "<body>", "  <div id=\"main\">", "    <div class=\"container\">",
                           "      <div class=\"result\">", "        <div class=\"result-container\">"}) {
    if (rc == kOk) rc = Line(out, text);
  }
  if (rc == kOk) {
    rc = out.AppendFormat("          <div class=\"result-header\">%s</div>\n", heading) == kOk ? kOk : kOutOfMemory;
  }
  if (rc == kOk) rc = Line(out, "          <div class=\"result-body\">");
  ByteString image;
  if (rc == kOk && !ResponseProductImage.IsEmpty()) {
    rc = BuildImageMarkup(ResponseProductImage.CStr(), image);
    if (rc != kOk) return rc;
    rc = out.AppendFormat("            <div class=\"product-icon\">\n              <a href=\"%s\">\n              %s\n"
                          "              </a>\n            </div>\n",
                          ResponseProductURL.CStr(), image.CStr()) == kOk
             ? kOk
             : kOutOfMemory;
  }
  if (rc == kOk) rc = Line(out, "            <div class=\"result-text\">");
  if (rc == kOk) rc = out.AppendFormat("              <p>%s</p>\n", message) == kOk ? kOk : kOutOfMemory;
  for (const char* text : {"            </div>", "          </div>", "        </div>", "        <div class=\"result-legal\">",
                           "          <div class=\"left\" >"}) {
    if (rc == kOk) rc = Line(out, text);
  }
  if (rc == kOk && !ResponseCompanyImage.IsEmpty()) {
    rc = BuildImageMarkup(ResponseCompanyImage.CStr(), image);
    if (rc != kOk) return rc;
    rc = out.AppendFormat("            <div class=\"logo\">\n              <a href=\"%s\">\n                %s\n"
                          "              </a>\n            </div>\n",
                          ResponseCompanyURL.CStr(), image.CStr()) == kOk
             ? kOk
             : kOutOfMemory;
  }
  if (rc == kOk) rc = Line(out, "          </div>");
  if (rc == kOk) rc = Line(out, "          <div class=\"right\">");
  if (rc == kOk && !ResponseHelpURL.IsEmpty()) {
    rc = out.AppendFormat("            <a href=\"%s\" target=\"_blank\">Help</a>\n", ResponseHelpURL.CStr()) == kOk
             ? kOk
             : kOutOfMemory;
  }
  if (rc == kOk && !ResponseLicenseURL.IsEmpty()) {
    rc = out.AppendFormat("            <a href=\"%s\" target=\"_blank\">License</a>\n", ResponseLicenseURL.CStr()) == kOk
             ? kOk
             : kOutOfMemory;
  }
  for (const char* text : {"          </div>", "        </div>", "      </div>", "    </div>", "  </div>", "</body>"}) {
    if (rc == kOk) rc = Line(out, text);
  }
  if (rc == kOk) rc = out.AppendText("</html>") == kOk ? kOk : kOutOfMemory;
  return rc;
}

}  // namespace velquor
