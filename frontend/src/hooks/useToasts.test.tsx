import { act, render, renderHook, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ToastList } from "../components/ToastList";
import { dismissToast, pushToast, useToasts } from "./useToasts";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  // Let every pending toast expire so the next test starts with none.
  act(() => vi.runAllTimers());
  vi.useRealTimers();
});

const messages = (list: readonly { message: string }[]) => list.map((t) => t.message);

describe("useToasts", () => {
  it("numbers toasts from one counter and keeps them oldest first", () => {
    const { result } = renderHook(() => useToasts());
    let a = 0;
    let b = 0;
    act(() => {
      a = result.current.push("first");
      b = result.current.push("second", "success");
    });
    expect(b).toBe(a + 1);
    expect(result.current.toasts).toEqual([
      { id: a, kind: "info", message: "first" },
      { id: b, kind: "success", message: "second" },
    ]);
  });

  it("lets an info toast go after 3500 ms and an error after 6000 ms of its own push", () => {
    const { result } = renderHook(() => useToasts());
    act(() => void result.current.push("disk full", "error"));
    act(() => vi.advanceTimersByTime(1000));
    act(() => void result.current.push("saved"));

    act(() => vi.advanceTimersByTime(3499));
    expect(messages(result.current.toasts)).toEqual(["disk full", "saved"]);
    act(() => vi.advanceTimersByTime(1)); // 4500 ms: the info toast's 3500 ms are up
    expect(messages(result.current.toasts)).toEqual(["disk full"]);
    act(() => vi.advanceTimersByTime(1499));
    expect(messages(result.current.toasts)).toEqual(["disk full"]);
    act(() => vi.advanceTimersByTime(1)); // 6000 ms after the error's push
    expect(result.current.toasts).toEqual([]);
  });

  it("dismisses one toast at once and ignores its later timer", () => {
    const { result } = renderHook(() => useToasts());
    let first = 0;
    act(() => {
      first = pushToast("one");
      pushToast("two");
    });
    act(() => dismissToast(first));
    expect(messages(result.current.toasts)).toEqual(["two"]);
    act(() => vi.advanceTimersByTime(1000));
    act(() => void pushToast("three"));
    act(() => vi.advanceTimersByTime(2500));
    // "two" expired on its own; the stale timer of "one" removed nothing else.
    expect(messages(result.current.toasts)).toEqual(["three"]);
  });
});

describe("ToastList", () => {
  it("dismisses a toast on click", async () => {
    vi.useRealTimers();
    render(<ToastList />);
    act(() => void pushToast("Restored 3 item(s) from a snapshot", "success"));
    await userEvent.click(screen.getByRole("button", { name: "Restored 3 item(s) from a snapshot" }));
    expect(screen.queryByRole("button")).toBeNull();
    vi.useFakeTimers();
  });

  it("keeps a toast raised just before a remount of the page that shows it", () => {
    // The page that lists the toasts is keyed by a counter, as the library page is.
    function Host() {
      const [key, setKey] = useState(0);
      return (
        <>
          <button onClick={() => setKey((k) => k + 1)}>reload</button>
          <section key={key}>
            <ToastList />
          </section>
        </>
      );
    }
    render(<Host />);
    act(() => void pushToast("Restored 10 item(s) from a snapshot"));
    act(() => screen.getByRole("button", { name: "reload" }).click());
    expect(screen.getByRole("button", { name: "Restored 10 item(s) from a snapshot" })).toBeInTheDocument();
  });
});
