#include "platform/htmlengine/master_style.h"

#include "platform/htmlengine/css_text.h"

namespace htmlengine {

const char* BuiltInMasterStyleSheet() {
    return R"CSS(
html { display: block; font-family: "Liberation Sans", sans-serif; font-size: 12px; color: black; }
head, script, style, title, meta, link, base, include, template, popup { display: none; }
body { display: block; margin: 0; }
div, p, address, blockquote, center, form, fieldset, section, header, footer, nav, article, aside,
figure, figcaption, main, hr, dl, dt, dd, pre, frameset, frame, details, summary { display: block; }
p, dl, blockquote, pre { margin-top: 1em; margin-bottom: 1em; }
dd { margin-left: 40px; }
h1, h2, h3, h4, h5, h6 { display: block; font-weight: bold; }
h1 { font-size: 2em; margin: 0.67em 0; }
h2 { font-size: 1.5em; margin: 0.75em 0; }
h3 { font-size: 1.17em; margin: 0.83em 0; }
h4 { margin: 1.12em 0; }
h5 { font-size: 0.83em; margin: 1.5em 0; }
h6 { font-size: 0.75em; margin: 1.67em 0; }
b, strong, th { font-weight: bold; }
i, em, cite, var, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: 0.83em; }
big { font-size: 1.17em; }
sub { vertical-align: sub; font-size: 0.83em; }
sup { vertical-align: super; font-size: 0.83em; }
pre, code, kbd, samp, tt { font-family: "Liberation Mono", monospace; }
pre { white-space: pre; }
center { text-align: center; }
a { color: #0645AD; text-decoration: underline; cursor: pointer; }
hr { border: 1px inset #A0A0A0; margin: 0.5em 0; }
br { display: block; }
img { display: inline-block; }
ul, ol, menu { display: block; margin: 0; padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
li { display: list-item; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
colgroup { display: table-column-group; }
col { display: table-column; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
label, span { display: inline; }
widget { display: inline-block; vertical-align: middle; }
menu.context, menu.popup, li > menu { display: none; padding: 2px; margin: 0; background-color: #FFFFFF;
    border: 1px solid #A0A0A0; list-style-type: none; }
menu.context li, menu.popup li, li > menu li { display: block; padding: 3px 20px; white-space: nowrap; }
menu.context li:hover, menu.popup li:hover { background-color: #CCE8FF; }
menu.context hr, menu.popup hr { margin: 2px 0; }
li:disabled { color: #A0A0A0; }
button { display: inline-block; padding: 3px 12px; border: 1px solid #ADADAD; background-color: #E1E1E1;
    text-align: center; white-space: nowrap; }
button:hover { background-color: #E5F1FB; border-color: #0078D7; }
button:checked { background-color: #CCE4F7; border-color: #005499; }
button:focus { border-color: #0078D7; }
a:focus { background-color: #CCE8FF; }
button:disabled { color: #A0A0A0; border-color: #BFBFBF; background-color: #CCCCCC; }
input { display: inline-block; vertical-align: middle; }
input[type=checkbox] { width: 13px; height: 13px; margin: 0 3px; border: 1px solid #333333;
    background-color: #FFFFFF; }
input[type=radio], widget[type=radio] { width: 13px; height: 13px; margin: 0 3px; }
widget[type=checkbox] { width: 13px; height: 13px; margin: 0 3px; border: 1px solid #333333;
    background-color: #FFFFFF; }
input[type=text], input[type=password], input[type=number], input[type=search], input[type=integer],
input[type=decimal] {
    width: 150px; height: 16px; padding: 2px 3px; border: 1px solid #7A7A7A; background-color: #FFFFFF; }
input[type=button], input[type=submit], input[type=reset] { width: 75px; height: 17px; padding: 3px 6px;
    border: 1px solid #ADADAD; background-color: #E1E1E1; }
input:focus { border-color: #0078D7; }
input:disabled { color: #A0A0A0; background-color: #F0F0F0; }
select, textarea { display: inline-block; border: 1px solid #7A7A7A; background-color: #FFFFFF; }
)CSS";
}

namespace {

std::shared_ptr<litehtml::context>& MasterContext() {
    static std::shared_ptr<litehtml::context> context;
    return context;
}

std::string& HostMasterSheet() {
    static std::string css;
    return css;
}

}  // namespace

void SetMasterStyleSheet(const std::string& css) {
    HostMasterSheet() = DipToPx(css);
    MasterContext().reset();
}

std::shared_ptr<litehtml::context> CurrentMasterContext() {
    auto& context = MasterContext();
    if (!context) {
        context = std::make_shared<litehtml::context>();
        context->load_master_stylesheet(
            (std::string(BuiltInMasterStyleSheet()) + "\n" + HostMasterSheet()).c_str());
    }
    return context;
}

}  // namespace htmlengine
