#include "platform/paged_form.h"

#include <gtest/gtest.h>

namespace kiv::platform {
namespace {

struct TModel : TPagedFormModel {
  void Changed(std::string_view, int32_t) override {}
  void Clicked(std::string_view) override {}
  void PageSelected(int32_t) override {}
  void Tick() override {}
  void Put(const char* name, int32_t value) {
    TFormControl control;
    control.Name = name;
    control.Value = value;
    Add(control);
  }
};

// Lookups go through an index of the names: it must answer what a scan of
// the list answers however the list was changed.
TEST(PagedForm, FindAnswersWhatTheListHolds) {
  TModel model;
  const TModel& shown = model;
  EXPECT_EQ(model.Find("a"), nullptr);
  model.Put("a", 1);
  model.Put("b", 2);
  model.Put("a", 3);  // the first of a name counts
  ASSERT_NE(model.Find("a"), nullptr);
  EXPECT_EQ(model.Find("a")->Value, 1);
  EXPECT_EQ(shown.Find("b")->Value, 2);
  EXPECT_EQ(model.Find("A"), nullptr);
  EXPECT_EQ(model.Find(""), nullptr);

  // Put into the list directly, after the index was made.
  TFormControl direct;
  direct.Name = "c";
  direct.Value = 4;
  model.Controls.push_back(direct);
  ASSERT_NE(model.Find("c"), nullptr);
  EXPECT_EQ(model.Find("c")->Value, 4);

  // Taken out of the list: what moved is found at its new place.
  model.Controls.erase(model.Controls.begin());
  EXPECT_EQ(model.Find("a")->Value, 3);
  EXPECT_EQ(model.Find("c")->Value, 4);
  model.Controls.clear();
  EXPECT_EQ(model.Find("a"), nullptr);
  model.Put("b", 5);
  EXPECT_EQ(shown.Find("b")->Value, 5);

  // A list replaced by one of the same length under the index.
  model.Controls[0].Name = "d";
  EXPECT_EQ(model.Find("b"), nullptr);
  ASSERT_NE(model.Find("d"), nullptr);
  EXPECT_EQ(model.Find("d")->Value, 5);
}

}  // namespace
}  // namespace kiv::platform
