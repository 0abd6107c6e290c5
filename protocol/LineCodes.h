#pragma once
// The three-byte codes that open every line, in both directions, and the fixed words of the wire.
#include <string_view>

namespace Protocol::Code {

// Client to server.
inline constexpr std::string_view Message = "MSG";      // text to all (also server to clients)
inline constexpr std::string_view Acknowledge = "RPL";  // the last line arrived
inline constexpr std::string_view OldList = "GTL";      // the user list without its code
inline constexpr std::string_view List = "GL2";         // the user list as "USL"
inline constexpr std::string_view SetNick = "STN";
inline constexpr std::string_view Whisper = "SPT";  // also server to clients
inline constexpr std::string_view Command = "CMD";
inline constexpr std::string_view Pong = "POG";  // also the server's answer to "PIG"
inline constexpr std::string_view File = "SFE";
inline constexpr std::string_view CanHost = "RCS";
inline constexpr std::string_view Ping = "PIG";  // also server to clients
inline constexpr std::string_view Topic = "GTT";
inline constexpr std::string_view PluginData = "CBE";  // also server to clients
inline constexpr std::string_view Version = "GVR";

// Server to clients.
inline constexpr std::string_view UserList = "USL";
inline constexpr std::string_view Online = "ONL";
inline constexpr std::string_view Offline = "OFL";
inline constexpr std::string_view NickChanged = "CHN";
inline constexpr std::string_view RightsChanged = "CHS";
inline constexpr std::string_view NickTaken = "DPN";
inline constexpr std::string_view Checksum = "LCS";
inline constexpr std::string_view Successor = "SPS";
inline constexpr std::string_view Shutdown = "SDW";
inline constexpr std::string_view IncomingFile = "IFE";

}  // namespace Protocol::Code

namespace Protocol {

// The sender of the server's notices, and the name the host acts under.
inline constexpr std::string_view SystemNick = "System";
// This machine's address: a client there is the server's own user, and cannot succeed it.
inline constexpr std::string_view LoopbackAddress = "127.0.0.1";

// Discovery datagrams.
inline constexpr std::string_view ServerAnswer = "SERVER";
inline constexpr std::string_view ServerStarted = "Activate";

}  // namespace Protocol
