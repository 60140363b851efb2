#pragma once

#include "Containers/Map.h"
#include "Online/CoreOnline.h"
#include "UObject/ObjectPtr.h"

class UOnlineSessionBackendLink;

namespace UE::OnlineIntegration
{
	// The session subsystem's map from session id to the one session backend link of that id. It
	// does not keep links alive: an entry whose link is gone stays until a look-up of its id
	// drops it.
	class FSessionBackendLinkRegistry
	{
	public:
		// A valid id maps to the link, replacing an earlier link of that id. An invalid id forgets
		// the link: the entry of the link's own id goes, but only when it is this link's entry,
		// so that a link can never take another link's id out of the map. A null link or one being
		// destroyed changes nothing.
		void Register(const UE::Online::FOnlineSessionId& SessionId, UOnlineSessionBackendLink* Link);
		// The live link of the id; null, and the entry dropped, when its link is gone or being
		// destroyed.
		UOnlineSessionBackendLink* Find(const UE::Online::FOnlineSessionId& SessionId);
		void Remove(const UE::Online::FOnlineSessionId& SessionId);
		void Empty();
		// Entries, stale ones included.
		int32 Num() const { return LinksById.Num(); }

	private:
		TMap<UE::Online::FOnlineSessionId, TWeakObjectPtr<UOnlineSessionBackendLink>> LinksById;
	};
}
