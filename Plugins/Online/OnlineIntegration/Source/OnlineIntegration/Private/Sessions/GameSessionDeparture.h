#pragma once

class UCommonSessionSubsystem;
class UWorld;

namespace UE::OnlineIntegration
{
	// After a map has loaded on its own (neither a client nor a server): every local player of it
	// who still holds a game session it joined (not one it hosts) leaves that session on each of its
	// backends, and lets go of it. A session sequence under way is left to finish its own travel.
	void LeaveGameSessionsLeftBehind(UCommonSessionSubsystem& Sessions, UWorld* World);
}
