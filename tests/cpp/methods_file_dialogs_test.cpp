// What the dialog methods ask of the shell: the open dialog's filter names what its types hold.
#include <gtest/gtest.h>

#include "methods/file_dialogs.h"
#include "native/shell.h"

namespace glyphary {
namespace {

// Hands a list of types to `dialog_request` for `openDialog` and compares the filter name it
// builds with the label expected for that list. Each row of the table runs as a test of its own.
struct FilterCase {
  const char* name;
  Json types;
  const char* label;
};

class OpenDialogFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(OpenDialogFilter, NamesWhatTheTypesHold) {
  DialogRequest request = dialog_request("openDialog", Json{{"title", "t"}, {"types", GetParam().types}});
  EXPECT_EQ(request.filter_name, GetParam().label);
}

// Alone, `json` and `txt` have their own wording; together they get the general one, and the
// number 5 between them is left out. Row names become test names, so they must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Types, OpenDialogFilter,
                         testing::Values(FilterCase{"list", Json::array({"txt"}), "字体名单（*.txt）"},
                                         FilterCase{"library", Json::array({"json"}), "Glyphary 资料库（*.json）"},
                                         FilterCase{"other", Json::array({"csv"}), "文件（*.csv）"},
                                         FilterCase{"several", Json::array({"json", 5, "txt"}), "文件（*.json、*.txt）"},
                                         FilterCase{"none", Json::array(), ""}),
                         [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glyphary
