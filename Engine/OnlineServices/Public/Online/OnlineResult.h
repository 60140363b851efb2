#pragma once

#include "Online/OnlineError.h"

#include <variant>

namespace UE::Online
{
	// Either a value or an error. Reading the side a result does not hold is an invariant failure;
	// TryGet... answer null instead.
	template <typename OkType, typename ErrorType>
	class TResult
	{
	public:
		TResult(const OkType& Value) : Storage(std::in_place_index<0>, Value) {}
		TResult(OkType&& Value) : Storage(std::in_place_index<0>, std::move(Value)) {}
		TResult(const ErrorType& Error) : Storage(std::in_place_index<1>, Error) {}
		TResult(ErrorType&& Error) : Storage(std::in_place_index<1>, std::move(Error)) {}

		bool IsOk() const { return Storage.index() == 0; }
		bool IsError() const { return Storage.index() == 1; }

		const OkType& GetOkValue() const
		{
			check(IsOk());
			return std::get<0>(Storage);
		}
		OkType& GetOkValue()
		{
			check(IsOk());
			return std::get<0>(Storage);
		}
		const ErrorType& GetErrorValue() const
		{
			check(IsError());
			return std::get<1>(Storage);
		}
		ErrorType& GetErrorValue()
		{
			check(IsError());
			return std::get<1>(Storage);
		}
		const OkType* TryGetOkValue() const { return std::get_if<0>(&Storage); }
		OkType* TryGetOkValue() { return std::get_if<0>(&Storage); }
		const ErrorType* TryGetErrorValue() const { return std::get_if<1>(&Storage); }
		ErrorType* TryGetErrorValue() { return std::get_if<1>(&Storage); }

	private:
		std::variant<OkType, ErrorType> Storage;
	};

	// The result of an online operation: its Result structure or an FOnlineError.
	template <typename OpType>
	class TOnlineResult : public TResult<typename OpType::Result, FOnlineError>
	{
		using Base = TResult<typename OpType::Result, FOnlineError>;

	public:
		using Base::Base;
		TOnlineResult(const Base& Other) : Base(Other) {}
		TOnlineResult(Base&& Other) : Base(std::move(Other)) {}
	};
}
