/*
 * Checks how long objects live, how they are named and found, and how processes keep them apart.
 * Strong references are counted: a collection frees objects that nothing holds, while a cycle of
 * strong references stays until its process ends. Outers, weak pointers and delegates hold
 * nothing. UTestNode logs its name when destroyed, in a list shared by all processes, so that list
 * must be cleared before a test counts on it.
 */
#include "CoreUObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>

class UTestThing : public UObject
{
	DECLARE_UCLASS(UTestThing, UObject)
public:
	// Not registered with the Builder, yet it keeps its target alive: TObjectPtr itself takes the
	// reference.
	TObjectPtr<UObject> Child;
	int32 Calls = 0;
	void Poke() { ++Calls; }
};

IMPLEMENT_UCLASS(UTestThing, "/Script/CoreUObjectTests", CLASS_None)
{
	Builder.Function("Poke", &UTestThing::Poke);
}

// A graph node that records when it is destroyed.
class UTestNode : public UObject
{
	DECLARE_UCLASS(UTestNode, UObject)
public:
	TObjectPtr<UTestNode> Next;
	// Weak, so a node can point back at its owner without the two keeping each other alive.
	TWeakObjectPtr<UTestNode> Back;
	TArray<TObjectPtr<UTestNode>> Items;

	// The list is static and belongs to no process, so it can still be read after the process
	// whose nodes it logged has ended.
	static TArray<FString>& Destroyed()
	{
		static TArray<FString> Names;
		return Names;
	}

protected:
	void BeginDestroy() override { Destroyed().Add(GetName()); }
};

IMPLEMENT_UCLASS(UTestNode, "/Script/CoreUObjectTests", CLASS_None)
{
	Builder.Property("Next", &UTestNode::Next);
}

// Knows its name and outer in its constructor and builds a subobject there.
class UTestOwner : public UObject
{
	DECLARE_UCLASS(UTestOwner, UObject)
public:
	// NewObject has to make name and outer known before the constructor body runs; setting them
	// afterwards would leave both copies empty.
	UTestOwner()
	{
		NameInConstructor = GetFName();
		OuterInConstructor = GetOuter();
		Part = CreateDefaultSubobject<UTestNode>(FName("Part"));
	}
	FName NameInConstructor;
	UObject* OuterInConstructor = nullptr;
	TObjectPtr<UTestNode> Part;
};

IMPLEMENT_UCLASS(UTestOwner, "/Script/CoreUObjectTests", CLASS_None)
{
}

namespace
{
	struct FObjectTest : ::testing::Test
	{
		FProcessContext Process{"ObjectTest"};
		FProcessScope Scope{Process};
		// Names logged by an earlier test, or at the end of its process, would otherwise be
		// counted in this one.
		void SetUp() override { UTestNode::Destroyed().Reset(); }
	};

	using UObjectLifetime = FObjectTest;
}

TEST(UObject, UnreferencedObjectsAreCollected)
{
	FProcessContext Process("Test");
	FProcessScope Scope(Process);
	UTestThing* Thing = NewObject<UTestThing>();
	TWeakObjectPtr<UTestThing> Weak(Thing);
	UObject* Child = NewObject<UObject>(Thing);
	// This reference keeps the child alive. Having Thing as its outer would not be enough.
	Thing->Child = Child;
	TWeakObjectPtr<UObject> WeakChild(Child);
	EXPECT_EQ(Child->GetOuter(), Thing);
	Thing->AddToRoot();
	CollectGarbage();
	EXPECT_TRUE(Weak.IsValid());
	EXPECT_TRUE(WeakChild.IsValid());
	TDelegate<void()> Bound = TDelegate<void()>::CreateUFunction(Thing, FName("Poke"));
	Bound.ExecuteIfBound();
	EXPECT_EQ(Thing->Calls, 1);
	Thing->RemoveFromRoot();
	CollectGarbage();
	// One collection takes both: freeing Thing drops the only reference to the child, which must
	// not wait for another round.
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_FALSE(WeakChild.IsValid());
	EXPECT_FALSE(Bound.IsBound());
}

TEST_F(UObjectLifetime, EveryStrongHolderKeepsAnObjectUntilReleased)
{
	TStrongObjectPtr<UTestNode> Parent(NewObject<UTestNode>());
	auto Map = std::make_shared<TMap<FName, TObjectPtr<UTestNode>>>();
	// Hold takes a reference to the object and returns the function that gives it back, so one
	// loop can test every kind of holder.
	struct FCase
	{
		const char* Name;
		std::function<std::function<void()>(UTestNode*)> Hold;
	};
	const FCase Cases[] = {
		{"TStrongObjectPtr", [](UTestNode* Object)
			{
				// The returned lambda shares ownership of the holder; a local one would let go as
				// soon as Hold returned.
				auto Holder = std::make_shared<TStrongObjectPtr<UTestNode>>(Object);
				return [Holder] { Holder->Reset(); };
			}},
		{"root set", [](UTestNode* Object)
			{
				Object->AddToRoot();
				return [Object] { Object->RemoveFromRoot(); };
			}},
		{"TObjectPtr field", [&](UTestNode* Object)
			{
				Parent->Next = Object;
				return [&] { Parent->Next = nullptr; };
			}},
		{"array of TObjectPtr", [&](UTestNode* Object)
			{
				Parent->Items.Add(Object);
				return [&] { Parent->Items.Reset(); };
			}},
		{"map of TObjectPtr", [&](UTestNode* Object)
			{
				Map->Add(FName("Key"), Object);
				return [&] { Map->Reset(); };
			}},
		{"asset registry", [](UTestNode* Object)
			{
				FAssetRegistry::Get().RegisterAsset(FSoftObjectPath("/Game/Held.Held"), Object);
				return [] { FAssetRegistry::Get().UnregisterAsset(FSoftObjectPath("/Game/Held.Held")); };
			}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UTestNode* Object = NewObject<UTestNode>();
		TWeakObjectPtr<UTestNode> Weak(Object);
		const std::function<void()> Release = Case.Hold(Object);
		CollectGarbage();
		// A second collection catches a holder that protects its object only once.
		CollectGarbage();
		EXPECT_EQ(Weak.Get(), Object);
		Release();
		EXPECT_EQ(Weak.Get(), Object) << "freed before the next collection";
		CollectGarbage();
		// Passing true also returns objects marked as garbage, so null here means that the object
		// is really gone.
		EXPECT_EQ(Weak.Get(true), nullptr);
		EXPECT_TRUE(Weak.IsStale());
	}
}

TEST_F(UObjectLifetime, RawPointersAndTheOuterLinkDoNotKeepObjectsAlive)
{
	TStrongObjectPtr<UTestNode> Outer(NewObject<UTestNode>());
	UTestNode* Inner = NewObject<UTestNode>(Outer.Get());
	TWeakObjectPtr<UTestNode> WeakInner(Inner);
	EXPECT_TRUE(Inner->IsInOuter(Outer.Get()));
	CollectGarbage();
	// Outer is still held, so this shows that being inside a living outer protects nothing.
	EXPECT_FALSE(WeakInner.IsValid());
	EXPECT_TRUE(Outer.IsValid());

	// The outer is a weak back-reference: an inner object outlives its outer.
	TStrongObjectPtr<UTestNode> Survivor(NewObject<UTestNode>(Outer.Get()));
	TWeakObjectPtr<UTestNode> WeakOuter(Outer.Get());
	Outer.Reset();
	CollectGarbage();
	EXPECT_FALSE(WeakOuter.IsValid());
	// The link has to be cleared when the outer is freed, or this would be a dangling pointer.
	EXPECT_EQ(Survivor->GetOuter(), nullptr);
}

TEST_F(UObjectLifetime, WeakPointersSeeGarbageAtOnceAndFreedObjectsAfterCollection)
{
	TStrongObjectPtr<UTestNode> Strong(NewObject<UTestNode>());
	UTestNode* Object = Strong.Get();
	TWeakObjectPtr<UTestNode> Weak(Object);
	EXPECT_TRUE(Weak.IsValid());
	EXPECT_FALSE(Weak.IsStale());

	Object->MarkAsGarbage();
	EXPECT_FALSE(IsValid(Object));
	// The pointer still holds the object but reports it as invalid, because being marked counts at
	// once.
	EXPECT_FALSE(Strong.IsValid());
	EXPECT_EQ(Weak.Get(), nullptr);
	EXPECT_TRUE(Weak.IsStale());
	// The memory stays while the strong reference does.
	EXPECT_EQ(Weak.Get(true), Object);
	CollectGarbage();
	EXPECT_EQ(Weak.Get(true), Object);

	Strong.Reset();
	CollectGarbage();
	EXPECT_EQ(Weak.Get(true), nullptr);
	// A pointer whose object has gone differs from one that was never set: only the latter is
	// explicitly null.
	EXPECT_FALSE(Weak.IsExplicitlyNull());
	EXPECT_TRUE(TWeakObjectPtr<UTestNode>().IsExplicitlyNull());
	// Marking and three collections must still add up to one BeginDestroy.
	EXPECT_EQ(UTestNode::Destroyed().Num(), 1);
}

TEST_F(UObjectLifetime, ObjectsKeepCreationOrderWhenMostAreFreed)
{
	// Makes sure the package that unowned objects go into exists before the baseline is taken;
	// created later, it would shift the counts.
	GetTransientPackage();
	const int32 Baseline = GetNumLiveObjects();
	TArray<UTestNode*> Nodes;
	for (int32 Index = 0; Index < 64; ++Index)
	{
		Nodes.Add(NewObject<UTestNode>(nullptr, nullptr, FName(FString::Printf("Node%d", Index))));
		Nodes.Last()->AddToRoot();
	}
	// Freeing three in four leaves more gaps than objects, which the list closes.
	TArray<FString> Expected;
	for (int32 Index = 0; Index < 64; ++Index)
	{
		// Keeps nodes 1, 5, 9 and so on up to 61, which is 16 of the 64.
		if (Index % 4 == 1)
		{
			Expected.Add(Nodes[Index]->GetName());
		}
		else
		{
			Nodes[Index]->RemoveFromRoot();
		}
	}
	CollectGarbage();
	// Created once there are gaps in the list, and it must still come last rather than fill one of
	// them.
	UTestNode* Late = NewObject<UTestNode>(nullptr, nullptr, FName("Late"));
	Late->AddToRoot();
	Expected.Add(FString("Late"));
	TArray<FString> Listed;
	for (UTestNode* Node : GetObjectsOfClass<UTestNode>())
	{
		Listed.Add(Node->GetName());
	}
	EXPECT_EQ(Listed, Expected);
	// The 16 nodes that were kept plus Late.
	EXPECT_EQ(GetNumLiveObjects(), Baseline + 17);
	Late->RemoveFromRoot();
	for (int32 Index = 1; Index < 64; Index += 4)
	{
		Nodes[Index]->RemoveFromRoot();
	}
	CollectGarbage();
	EXPECT_EQ(GetNumLiveObjects(), Baseline);
}

TEST_F(UObjectLifetime, ChainIsFreedInOneCollection)
{
	GetTransientPackage();
	const int32 Baseline = GetNumLiveObjects();
	UTestNode* Head = NewObject<UTestNode>(nullptr, nullptr, FName("Head"));
	Head->AddToRoot();
	UTestNode* Link = Head;
	TArray<TWeakObjectPtr<UTestNode>> Weak;
	for (int32 Index = 0; Index < 20; ++Index)
	{
		Link->Next = NewObject<UTestNode>();
		// A weak back reference does not make a cycle.
		Link->Next->Back = Link;
		Link = Link->Next;
		Weak.Add(Link);
	}
	CollectGarbage();
	// The head and its 20 links.
	EXPECT_EQ(GetNumLiveObjects(), Baseline + 21);
	Head->RemoveFromRoot();
	// Each node is held only by the one before it, so the collection has to keep going as every
	// freed node releases the next.
	CollectGarbage();
	EXPECT_EQ(GetNumLiveObjects(), Baseline);
	for (const TWeakObjectPtr<UTestNode>& Node : Weak)
	{
		EXPECT_EQ(Node.Get(true), nullptr);
	}
	ASSERT_EQ(UTestNode::Destroyed().Num(), 21);
	// From the head down: each object is still whole while the link it held goes.
	EXPECT_EQ(UTestNode::Destroyed()[0], "Head");
}

// Whatever shape the references take, a collection frees exactly what no root reaches.
TEST_F(UObjectLifetime, CollectionFreesExactlyTheUnreachable)
{
	// The fixed seed gives the same graphs on every run, so a failing round can be repeated.
	std::mt19937 Random(7);
	for (int32 Round = 0; Round < 20; ++Round)
	{
		SCOPED_TRACE(Round);
		constexpr int32 Count = 40;
		TArray<UTestNode*> Nodes;
		TArray<TWeakObjectPtr<UTestNode>> Weak;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Nodes.Add(NewObject<UTestNode>());
			Weak.Add(Nodes.Last());
		}
		// Edges only point forward, so there are no strong cycles.
		std::vector<std::vector<int32>> Edges(Count);
		for (int32 From = 0; From < Count; ++From)
		{
			for (int32 To = From + 1; To < Count; ++To)
			{
				// Links about one pair in twelve, and the same edge is written to Edges so the
				// expected result does not depend on the objects.
				if (Random() % 12 == 0)
				{
					Nodes[From]->Items.Add(Nodes[To]);
					Edges[From].push_back(To);
				}
			}
		}
		std::set<int32> Reachable;
		std::vector<int32> Pending;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			// Roots about one node in eight; these are where the walk below starts.
			if (Random() % 8 == 0)
			{
				Nodes[Index]->AddToRoot();
				Pending.push_back(Index);
			}
		}
		while (!Pending.empty())
		{
			const int32 Index = Pending.back();
			Pending.pop_back();
			// insert reports false for a node already visited, so nodes reached by several paths
			// have their edges followed once.
			if (Reachable.insert(Index).second)
			{
				Pending.insert(Pending.end(), Edges[Index].begin(), Edges[Index].end());
			}
		}
		CollectGarbage();
		for (int32 Index = 0; Index < Count; ++Index)
		{
			// Fails both ways: when a reachable node was freed and when an unreachable one was
			// left behind.
			EXPECT_EQ(Weak[Index].Get(true) != nullptr, Reachable.count(Index) == 1) << "node " << Index;
		}
		// Goes through the reachable nodes only, because the raw pointers to the others now
		// dangle.
		for (const int32 Index : Reachable)
		{
			// Most of these nodes are merely referenced, and removing a root they never had would
			// log a warning.
			if (Nodes[Index]->IsRooted())
			{
				Nodes[Index]->RemoveFromRoot();
			}
		}
		// Clears what is left so that the next round starts without nodes from this one.
		CollectGarbage();
		EXPECT_EQ(GetNumRootedObjects(), 0);
	}
}

TEST_F(UObjectLifetime, RootCountIsBalanced)
{
	UTestNode* Object = NewObject<UTestNode>(nullptr, nullptr, FName("Rooted"));
	const int32 Before = GetNumRootedObjects();
	Object->AddToRoot();
	Object->AddToRoot();
	EXPECT_EQ(Object->GetRootCount(), 2);
	// Rooted twice but counted as one rooted object; it takes two removals to let go of it.
	EXPECT_EQ(GetNumRootedObjects(), Before + 1);
	Object->RemoveFromRoot();
	CollectGarbage();
	// The object has no other holder, so losing it here would make the lines below read freed
	// memory.
	ASSERT_TRUE(IsValid(Object));
	EXPECT_TRUE(Object->IsRooted());
	Object->RemoveFromRoot();
	EXPECT_FALSE(Object->IsRooted());
	EXPECT_EQ(GetNumRootedObjects(), Before);

	FLogCapture Capture;
	TStrongObjectPtr<UTestNode> Keep(Object);
	Object->RemoveFromRoot();
	EXPECT_TRUE(Capture.Contains(FName("LogUObject"), ELogVerbosity::Warning, "RemoveFromRoot: Rooted is not rooted"));
	// The extra removal is refused with a warning; the count stays at 0 and does not go negative.
	EXPECT_EQ(Object->GetRootCount(), 0);
}

TEST_F(UObjectLifetime, ObjectsBuiltWithoutNewObjectBelongToTheirBuilder)
{
	TWeakObjectPtr<UObject> Weak;
	{
		// Lives on the stack, so a collection must never delete it, even with no references to it.
		UObject StackObject;
		Weak = &StackObject;
		CollectGarbage();
		EXPECT_TRUE(Weak.IsValid());
		EXPECT_EQ(StackObject.GetClass(), UObject::StaticClass());
		TObjectPtr<UObject> Ptr(&StackObject);
		// The reference count goes up to one and back to zero, which would make an object from
		// NewObject ready for collection.
		Ptr = nullptr;
		CollectGarbage();
		EXPECT_TRUE(Weak.IsValid());
	}
	// The destructor alone clears weak pointers; no collection has run since the block ended.
	EXPECT_EQ(Weak.Get(true), nullptr);
}

TEST_F(UObjectLifetime, ProcessesKeepSeparateObjectsDefaultsAndNames)
{
	FProcessContext Other("Other");
	UTestNode* Here = NewObject<UTestNode>();
	TStrongObjectPtr<UTestNode> KeepHere(Here);
	const UTestNode* DefaultHere = GetDefault<UTestNode>();
	// Taken after GetDefault, so creating the class default cannot change the count later.
	const int32 LiveHere = GetNumLiveObjects();
	TWeakObjectPtr<UTestNode> There;
	{
		FProcessScope OtherScope(Other);
		UTestNode* Object = NewObject<UTestNode>();
		There = Object;
		// Rooted in Other, so the collection in the first process below has no excuse to free it.
		Object->AddToRoot();
		// Name counters are per process: both are the first of their class.
		EXPECT_EQ(Object->GetFName(), Here->GetFName());
		EXPECT_NE(GetDefault<UTestNode>(), DefaultHere);
		// Neither the node of the first process nor the class default fetched just above is in the
		// result.
		EXPECT_EQ(GetObjectsOfClass<UTestNode>().Num(), 1);
	}
	EXPECT_EQ(GetNumLiveObjects(), LiveHere);
	CollectGarbage();
	EXPECT_TRUE(There.IsValid());
	{
		FProcessScope OtherScope(Other);
		There->RemoveFromRoot();
	}
	// Collecting here does not touch the other process's objects.
	CollectGarbage();
	EXPECT_TRUE(There.IsValid());
	{
		FProcessScope OtherScope(Other);
		CollectGarbage();
	}
	EXPECT_FALSE(There.IsValid());
	EXPECT_TRUE(KeepHere.IsValid());
}

// Opens its process in an inner block instead of using the fixture, because the checks have to run
// after that process has ended.
TEST(UObjectShutdown, ProcessEndFreesEverythingEvenStrongCycles)
{
	// There is no fixture here to clear the shared list.
	UTestNode::Destroyed().Reset();
	TWeakObjectPtr<UTestNode> Rooted;
	TWeakObjectPtr<UTestNode> Cycle;
	TWeakObjectPtr<UTestOwner> Default;
	{
		FProcessContext Process("ShortLived");
		FProcessScope Scope(Process);
		UTestNode* A = NewObject<UTestNode>(nullptr, nullptr, FName("A"));
		A->AddToRoot();
		A->Next = NewObject<UTestNode>(nullptr, nullptr, FName("B"));
		Rooted = A;
		UTestNode* C = NewObject<UTestNode>(nullptr, nullptr, FName("C"));
		UTestNode* D = NewObject<UTestNode>(nullptr, nullptr, FName("D"));
		C->Next = D;
		// C and D now hold each other, so neither count can reach zero and a collection leaves
		// both alone.
		D->Next = C;
		Cycle = C;
		Default = GetMutableDefault<UTestOwner>();
		// Nothing but the registry holds E, so its entry must also be released when the process
		// ends.
		FAssetRegistry::Get().RegisterAsset(FSoftObjectPath("/Game/Kept.Kept"), NewObject<UTestNode>(nullptr, nullptr, FName("E")));
		CollectGarbage();
		EXPECT_TRUE(Cycle.IsValid());
	}
	EXPECT_EQ(Rooted.Get(true), nullptr);
	EXPECT_EQ(Cycle.Get(true), nullptr);
	EXPECT_EQ(Default.Get(true), nullptr);
	TArray<FString> Destroyed = UTestNode::Destroyed();
	// Sorted because the order of destruction at process end is not what is being tested.
	Destroyed.Sort();
	// The class default's subobject is a node too.
	EXPECT_EQ(FString::Join(Destroyed, ","), "A,B,C,D,E,Part");
}

TEST_F(FObjectTest, GeneratedNamesAreUniqueWithinTheOuter)
{
	TStrongObjectPtr<UTestNode> First(NewObject<UTestNode>());
	EXPECT_EQ(First->GetName(), "TestNode_0");
	EXPECT_EQ(First->GetOuter(), GetTransientPackage());
	EXPECT_EQ(First->GetPathName(), "/Engine/Transient.TestNode_0");
	EXPECT_EQ(First->GetFullName(), "TestNode /Engine/Transient.TestNode_0");
	// Takes the name the generator would hand out next, so the following node has to skip to
	// TestNode_2.
	TStrongObjectPtr<UTestNode> Explicit(NewObject<UTestNode>(nullptr, nullptr, FName("TestNode_1")));
	TStrongObjectPtr<UTestNode> Next(NewObject<UTestNode>());
	EXPECT_EQ(Next->GetName(), "TestNode_2");
	// Lookup ignores case.
	EXPECT_EQ(FindObject<UTestNode>(GetTransientPackage(), "testnode_1"), Explicit.Get());
	// Right name but wrong outer, and in the next line the right outer but the wrong class; both
	// must find nothing.
	EXPECT_EQ(FindObject<UTestNode>(First.Get(), "TestNode_1"), nullptr);
	EXPECT_EQ(FindObject<UTestOwner>(GetTransientPackage(), "TestNode_1"), nullptr);
	Explicit->MarkAsGarbage();
	// Still held by Explicit, but a marked object can no longer be found by name.
	EXPECT_EQ(FindObject<UTestNode>(GetTransientPackage(), "TestNode_1"), nullptr);
	// Generated names keep their number apart, so every one shares the class name's entry.
	EXPECT_EQ(Next->GetFName(), FName("TestNode", 3));
	// The number stored in the name is one higher than the one printed: 3 is shown as TestNode_2.
	EXPECT_EQ(Next->GetFName().GetComparisonIndex(), UTestNode::StaticClass()->GetFName().GetComparisonIndex());
	EXPECT_EQ(FindObject<UTestNode>(GetTransientPackage(), "TestNode_2"), Next.Get());
}

TEST_F(FObjectTest, ConstructorKnowsNameAndOuterAndOwnsItsSubobject)
{
	TStrongObjectPtr<UTestNode> Outer(NewObject<UTestNode>());
	UTestOwner* Owner = NewObject<UTestOwner>(Outer.Get(), nullptr, FName("Owner"));
	TWeakObjectPtr<UTestOwner> WeakOwner(Owner);
	EXPECT_EQ(Owner->NameInConstructor, FName("Owner"));
	EXPECT_EQ(Owner->OuterInConstructor, Outer.Get());
	ASSERT_NE(Owner->Part, nullptr);
	EXPECT_EQ(Owner->Part->GetName(), "Part");
	EXPECT_EQ(Owner->Part->GetOuter(), Owner);
	EXPECT_TRUE(Owner->Part->HasAnyFlags(RF_DefaultSubObject));
	// Walks up from the part past Owner, which is not a UTestNode, to the first outer that is.
	EXPECT_EQ(Owner->Part->GetTypedOuter<UTestNode>(), Outer.Get());
	TWeakObjectPtr<UTestNode> Part(Owner->Part.Get());
	CollectGarbage();
	EXPECT_FALSE(WeakOwner.IsValid());
	// Only Owner held the part, so both go in the same collection.
	EXPECT_FALSE(Part.IsValid());
}

TEST_F(FObjectTest, CastsFollowTheClassHierarchy)
{
	TStrongObjectPtr<UTestNode> Node(NewObject<UTestNode>());
	UObject* AsObject = Node.Get();
	EXPECT_EQ(Cast<UTestNode>(AsObject), Node.Get());
	EXPECT_EQ(Cast<UTestOwner>(AsObject), nullptr);
	// A null pointer casts to null; the static_cast only gives it a type.
	EXPECT_EQ(Cast<UTestNode>(static_cast<UObject*>(nullptr)), nullptr);
	EXPECT_EQ(ExactCast<UTestNode>(AsObject), Node.Get());
	// ExactCast wants the very class, so a base class fails where Cast would succeed.
	EXPECT_EQ(ExactCast<UObject>(AsObject), nullptr);
	EXPECT_TRUE(AsObject->IsA<UObject>());
	EXPECT_FALSE(AsObject->IsA<UTestOwner>());
	EXPECT_EQ(GetObjectsOfClass<UTestNode>().Num(), 1);
}

TEST_F(FObjectTest, ObjectPtrComparesWithRawPointersInContainers)
{
	UTestNode* Raw = NewObject<UTestNode>();
	const UTestNode* ConstRaw = Raw;
	TArray<TObjectPtr<UTestNode>> Array;
	Array.Add(Raw);
	TObjectPtr<UTestNode> Ptr(Raw);
	EXPECT_TRUE(Ptr == Raw);
	EXPECT_TRUE(Ptr == ConstRaw);
	EXPECT_FALSE(Ptr == nullptr);
	EXPECT_TRUE(Array.Contains(Raw));
	TSet<TObjectPtr<UTestNode>> Set;
	Set.Add(Raw);
	EXPECT_TRUE(Set.Contains(Ptr));
	EXPECT_EQ(Array.Remove(Raw), 1);
	// Array, Ptr and Set made three references and the removal took one back. The raw pointers are
	// not counted.
	EXPECT_EQ(Raw->GetStrongRefCount(), 2);
}
