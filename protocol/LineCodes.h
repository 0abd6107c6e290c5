#pragma once
// The three-byte codes that open every line, in both directions, and the fixed words of the wire.

namespace Protocol::Code {

// Client to server.
inline constexpr char Message[] = "MSG";      // text to all (also server to clients)
inline constexpr char Acknowledge[] = "RPL";  // the last line arrived
inline constexpr char OldList[] = "GTL";      // the user list without its code
inline constexpr char List[] = "GL2";         // the user list as "USL"
inline constexpr char SetNick[] = "STN";
inline constexpr char Whisper[] = "SPT";  // also server to clients
inline constexpr char Command[] = "CMD";
inline constexpr char Pong[] = "POG";  // also the server's answer to "PIG"
inline constexpr char File[] = "SFE";
inline constexpr char CanHost[] = "RCS";
inline constexpr char Ping[] = "PIG";  // also server to clients
inline constexpr char Topic[] = "GTT";
inline constexpr char PluginData[] = "CBE";  // also server to clients
inline constexpr char Version[] = "GVR";

// Server to clients.
inline constexpr char UserList[] = "USL";
inline constexpr char Online[] = "ONL";
inline constexpr char Offline[] = "OFL";
inline constexpr char NickChanged[] = "CHN";
inline constexpr char RightsChanged[] = "CHS";
inline constexpr char NickTaken[] = "DPN";
inline constexpr char Checksum[] = "LCS";
inline constexpr char Successor[] = "SPS";
inline constexpr char Shutdown[] = "SDW";
inline constexpr char IncomingFile[] = "IFE";

}  // namespace Protocol::Code

namespace Protocol {

// The sender of the server's notices, and the name the host acts under.
inline constexpr char SystemNick[] = "System";
// This machine's address: a client there is the server's own user, and cannot succeed it.
inline constexpr char LoopbackAddress[] = "127.0.0.1";

// Discovery datagrams.
inline constexpr char ServerAnswer[] = "SERVER";
inline constexpr char ServerStarted[] = "Activate";

}  // namespace Protocol
