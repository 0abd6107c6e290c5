#pragma once
// The texts of the server's notices, in Windows-1250. Pure formatting, no state.
#include <cstdint>
#include <string>
#include <string_view>

namespace ServerU {

enum class TNotice {
  UnknownNick = 0,
  NoRight = 1,
  NowAdmin = 2,
  NoLongerAdmin = 3,
  UnknownCommand = 4,
  Info = 5,
  Banned = 6,
  Unbanned = 7,
  Kicked = 8,
  PingTimeOut = 9,
  ConnectError = 10,
  Locked = 11,
  Unlocked = 12,
  TopicSet = 13,
  KeyChanged = 14,
};

// What the "INFO" notice reports of one record.
struct TInfoFacts {
  std::string Nick;
  std::string RightsName;
  std::string Ip;
  std::int64_t PingSeconds = 0;
};

// `name` carries two values as first + "$#@" + second where a text needs two. `pingSeconds` is the
// keep-alive figure of the ping time-out notice; `info` fills the "INFO" notice.
std::string NoticeText(TNotice kind, std::string_view name, std::int64_t pingSeconds = 0, const TInfoFacts& info = {});

// "Jste připojen k serveru " + address + " " + topic (topic already in parentheses, or empty).
std::string WelcomeText(std::string_view address, std::string_view topic);

}  // namespace ServerU
