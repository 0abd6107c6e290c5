// The settings dialog's port field read as a port.
#include <gtest/gtest.h>

#include "SettingFields.h"

namespace ServerControl {
namespace {

// Each row pairs field text with the port expected back, and an empty optional means the text is
// refused: "0" and "65536" fall just outside 1 to 65535, while "00080" reads as 80.
TEST(ReadPortField, TakesDecimalPortsFromOneTo65535)
{
  const struct {
    const char* Text;
    std::optional<int> Port;
  } rows[] = {
      {"2000", 2000}, {" 2001 ", 2001}, {"1", 1},       {"65535", 65535}, {"00080", 80}, {"0", {}},
      {"65536", {}},  {"99999", {}},    {"123456", {}}, {"", {}},         {"  ", {}},    {"-1", {}},
      {"+2000", {}},  {"20 00", {}},    {"2000a", {}},  {"0x7D0", {}},    {"dva", {}},   {"\xD9\xA2", {}},
  };
  // A failing row prints its own text, so the message names the input that failed.
  for (const auto& row : rows)
    EXPECT_EQ(ReadPortField(QString::fromUtf8(row.Text)), row.Port) << row.Text;
}

}  // namespace
}  // namespace ServerControl
