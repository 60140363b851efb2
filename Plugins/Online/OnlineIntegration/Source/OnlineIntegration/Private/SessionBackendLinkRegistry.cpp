/*
 * Maps session ids to weakly held backend links. Register adds or forgets a link, and Find prunes
 * a dead entry when it meets one, so no separate sweep is made.
 */
#include "SessionBackendLinkRegistry.h"

#include "OnlineSessionBackendLink.h"

namespace UE::OnlineIntegration
{
	void FSessionBackendLinkRegistry::Register(const UE::Online::FOnlineSessionId& SessionId, UOnlineSessionBackendLink* Link)
	{
		if (!IsValid(Link))
		{
			return;
		}
		if (SessionId.IsValid())
		{
			LinksById.Add(SessionId, TWeakObjectPtr<UOnlineSessionBackendLink>(Link));
			return;
		}
		// Looked up by the link's own id, so a link has to be forgotten while it still holds the
		// id it was registered under.
		const TWeakObjectPtr<UOnlineSessionBackendLink>* Entry = LinksById.Find(Link->GetSessionId());
		if (Entry && Entry->Get(true) == Link)
		{
			LinksById.Remove(Link->GetSessionId());
		}
	}

	UOnlineSessionBackendLink* FSessionBackendLinkRegistry::Find(const UE::Online::FOnlineSessionId& SessionId)
	{
		const TWeakObjectPtr<UOnlineSessionBackendLink>* Entry = LinksById.Find(SessionId);
		if (!Entry)
		{
			return nullptr;
		}
		UOnlineSessionBackendLink* Link = Entry->Get();
		if (!IsValid(Link))
		{
			LinksById.Remove(SessionId);
			return nullptr;
		}
		return Link;
	}

	void FSessionBackendLinkRegistry::Remove(const UE::Online::FOnlineSessionId& SessionId)
	{
		LinksById.Remove(SessionId);
	}

	void FSessionBackendLinkRegistry::Empty()
	{
		LinksById.Empty();
	}
}
