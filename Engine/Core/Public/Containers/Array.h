/*
 * Wraps a std::vector behind signed 32-bit indices, with INDEX_NONE standing for "no such
 * element". Searches by value go through Find and searches by condition through
 * IndexOfByPredicate; the pointer and boolean forms only translate the index those two return.
 * Storage is contiguous, so growing, inserting or removing can invalidate pointers, references and
 * iterators taken earlier. A hash over the elements lets an array act as a key in the hashed
 * containers.
 */
#pragma once

#include "HAL/CoreTypes.h"
#include "HAL/Hash.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

// Dynamic array with the engine's interface over std::vector.
template <typename T>
class TArray
{
public:
	using ElementType = T;
	using iterator = typename std::vector<T>::iterator;
	using const_iterator = typename std::vector<T>::const_iterator;

	TArray() = default;
	TArray(std::initializer_list<T> Items) : Items(Items) {}
	TArray(const T* Data, int32 Count) : Items(Data, Data + Count) {}
	// The parameter hides the member of the same name, so the move empties the parameter into the
	// member without copying elements.
	explicit TArray(std::vector<T> Items) : Items(std::move(Items)) {}

	int32 Num() const { return static_cast<int32>(Items.size()); }
	bool IsEmpty() const { return Items.empty(); }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Num(); }
	T* GetData() { return Items.data(); }
	const T* GetData() const { return Items.data(); }

	T& operator[](int32 Index)
	{
		check(IsValidIndex(Index));
		return Items[static_cast<size_t>(Index)];
	}
	const T& operator[](int32 Index) const
	{
		check(IsValidIndex(Index));
		return Items[static_cast<size_t>(Index)];
	}
	// Counts back from the end: with 5 elements, Last(1) is index 3. On an empty array the index
	// becomes -1, which the check in operator[] rejects.
	T& Last(int32 IndexFromEnd = 0) { return (*this)[Num() - 1 - IndexFromEnd]; }
	const T& Last(int32 IndexFromEnd = 0) const { return (*this)[Num() - 1 - IndexFromEnd]; }
	T& Top() { return Last(); }

	int32 Add(const T& Item) { Items.push_back(Item); return Num() - 1; }
	int32 Add(T&& Item) { Items.push_back(std::move(Item)); return Num() - 1; }
	template <typename... ArgTypes>
	int32 Emplace(ArgTypes&&... Args) { Items.emplace_back(std::forward<ArgTypes>(Args)...); return Num() - 1; }
	template <typename... ArgTypes>
	T& Emplace_GetRef(ArgTypes&&... Args) { return Items.emplace_back(std::forward<ArgTypes>(Args)...); }
	T& Add_GetRef(const T& Item) { return Items.emplace_back(Item); }
	// Returns the index of the first new element: on 3 elements, AddDefaulted(2) returns 3 and
	// fills slots 3 and 4. The resize value-initializes them, so plain numbers start at zero.
	int32 AddDefaulted(int32 Count = 1) { const int32 At = Num(); Items.resize(Items.size() + static_cast<size_t>(Count)); return At; }
	// Scans linearly before adding, so the cost grows with the array; a duplicate yields the index
	// of the element already there.
	int32 AddUnique(const T& Item)
	{
		const int32 At = Find(Item);
		return At != INDEX_NONE ? At : Add(Item);
	}
	// Index may be 0 to Num(), where Num() appends. Unlike RemoveAt, nothing here checks the
	// range.
	void Insert(const T& Item, int32 Index) { Items.insert(Items.begin() + Index, Item); }
	void Insert(T&& Item, int32 Index) { Items.insert(Items.begin() + Index, std::move(Item)); }
	void Append(const TArray& Other) { Items.insert(Items.end(), Other.Items.begin(), Other.Items.end()); }
	// Moves element by element onto the end, so Other keeps its count but holds moved-from values.
	void Append(TArray&& Other)
	{
		Items.insert(Items.end(), std::make_move_iterator(Other.Items.begin()), std::make_move_iterator(Other.Items.end()));
	}
	void Append(std::initializer_list<T> Other) { Items.insert(Items.end(), Other.begin(), Other.end()); }
	TArray& operator+=(const TArray& Other) { Append(Other); return *this; }

	// The key may be of another type as long as an element compares to it with ==. The first match
	// wins.
	template <typename KeyType>
	int32 Find(const KeyType& Key) const
	{
		for (int32 I = 0; I < Num(); ++I)
		{
			if (Items[static_cast<size_t>(I)] == Key)
			{
				return I;
			}
		}
		return INDEX_NONE;
	}
	// OutIndex is written on a miss too, and then holds INDEX_NONE.
	template <typename KeyType>
	bool Find(const KeyType& Key, int32& OutIndex) const
	{
		OutIndex = Find(Key);
		return OutIndex != INDEX_NONE;
	}
	template <typename KeyType>
	int32 IndexOfByKey(const KeyType& Key) const { return Find(Key); }
	template <typename Predicate>
	int32 IndexOfByPredicate(Predicate Pred) const
	{
		for (int32 I = 0; I < Num(); ++I)
		{
			if (Pred(Items[static_cast<size_t>(I)]))
			{
				return I;
			}
		}
		return INDEX_NONE;
	}
	// The result points into the array's own storage, so use it before the next change of size;
	// null means no match.
	template <typename Predicate>
	T* FindByPredicate(Predicate Pred)
	{
		const int32 At = IndexOfByPredicate(Pred);
		return At == INDEX_NONE ? nullptr : &Items[static_cast<size_t>(At)];
	}
	template <typename Predicate>
	const T* FindByPredicate(Predicate Pred) const
	{
		const int32 At = IndexOfByPredicate(Pred);
		return At == INDEX_NONE ? nullptr : &Items[static_cast<size_t>(At)];
	}
	template <typename KeyType>
	T* FindByKey(const KeyType& Key)
	{
		const int32 At = Find(Key);
		return At == INDEX_NONE ? nullptr : &Items[static_cast<size_t>(At)];
	}
	template <typename KeyType>
	bool Contains(const KeyType& Key) const { return Find(Key) != INDEX_NONE; }
	template <typename Predicate>
	bool ContainsByPredicate(Predicate Pred) const { return IndexOfByPredicate(Pred) != INDEX_NONE; }
	template <typename Predicate>
	TArray FilterByPredicate(Predicate Pred) const
	{
		TArray Out;
		for (const T& Item : Items)
		{
			if (Pred(Item))
			{
				Out.Add(Item);
			}
		}
		return Out;
	}

	// Removes every element equal to Item; returns how many.
	template <typename KeyType>
	int32 Remove(const KeyType& Item)
	{
		return RemoveAll([&Item](const T& Element) { return Element == Item; });
	}
	template <typename KeyType>
	int32 RemoveSingle(const KeyType& Item)
	{
		const int32 At = Find(Item);
		if (At == INDEX_NONE)
		{
			return 0;
		}
		RemoveAt(At);
		return 1;
	}
	template <typename Predicate>
	int32 RemoveAll(Predicate Pred)
	{
		// remove_if shifts the kept elements forward in their old order and returns the end of
		// that run. For {1, 2, 3, 4} with even numbers removed, 1 and 3 move to the front and
		// Removed is 2. The count must be taken before erase cuts off the tail.
		const auto NewEnd = std::remove_if(Items.begin(), Items.end(), Pred);
		const int32 Removed = static_cast<int32>(Items.end() - NewEnd);
		Items.erase(NewEnd, Items.end());
		return Removed;
	}
	template <typename KeyType>
	int32 RemoveSwap(const KeyType& Item) { return Remove(Item); }
	void RemoveAt(int32 Index, int32 Count = 1)
	{
		// Index equal to Num() passes when Count is 0, and erasing that empty range does nothing.
		check(Index >= 0 && Count >= 0 && Index + Count <= Num());
		Items.erase(Items.begin() + Index, Items.begin() + Index + Count);
	}
	// Shifts the tail down instead of moving the last element into the gap, so the remaining order
	// is kept at linear cost.
	void RemoveAtSwap(int32 Index) { RemoveAt(Index); }
	T Pop()
	{
		check(!Items.empty());
		// The value has to be moved out first, because pop_back destroys the element.
		T Out = std::move(Items.back());
		Items.pop_back();
		return Out;
	}
	void Push(const T& Item) { Add(Item); }

	// Asks for the memory back before reserving Slack, whereas Reset keeps the current capacity
	// for refilling.
	void Empty(int32 Slack = 0) { Items.clear(); Items.shrink_to_fit(); if (Slack > 0) Items.reserve(static_cast<size_t>(Slack)); }
	void Reset(int32 Slack = 0) { Items.clear(); if (Slack > 0) Items.reserve(static_cast<size_t>(Slack)); }
	void Reserve(int32 Count) { Items.reserve(static_cast<size_t>(Count)); }
	void SetNum(int32 Count) { Items.resize(static_cast<size_t>(Count)); }
	// Only elements beyond the old count are value-initialized; those already present keep their
	// values.
	void SetNumZeroed(int32 Count) { Items.resize(static_cast<size_t>(Count)); }
	void Init(const T& Value, int32 Count) { Items.assign(static_cast<size_t>(Count), Value); }
	// Measures reserved capacity, not Num(), and leaves out memory the elements themselves own.
	SIZE_T GetAllocatedSize() const { return Items.capacity() * sizeof(T); }

	// Elements that compare equal keep their relative order in each of the sort forms.
	void Sort() { std::stable_sort(Items.begin(), Items.end()); }
	template <typename Predicate>
	void Sort(Predicate Pred) { std::stable_sort(Items.begin(), Items.end(), Pred); }
	template <typename Predicate>
	void StableSort(Predicate Pred) { std::stable_sort(Items.begin(), Items.end(), Pred); }

	iterator begin() { return Items.begin(); }
	iterator end() { return Items.end(); }
	const_iterator begin() const { return Items.begin(); }
	const_iterator end() const { return Items.end(); }

	friend bool operator==(const TArray& A, const TArray& B) { return A.Items == B.Items; }

	std::vector<T>& ToStdVector() { return Items; }
	const std::vector<T>& ToStdVector() const { return Items; }

private:
	std::vector<T> Items;
};

template <typename T>
uint32 GetTypeHash(const TArray<T>& Array)
{
	// An empty array hashes to 0. Element hashes must agree with the elements' ==, or equal arrays
	// would hash differently.
	uint32 H = 0;
	for (const T& Item : Array)
	{
		H = HashCombine(H, GetTypeHash(Item));
	}
	return H;
}
