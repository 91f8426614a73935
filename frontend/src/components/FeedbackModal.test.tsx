import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { invoke } from "../lib/shell";
import { canSendFeedback, FeedbackModal } from "./FeedbackModal";

vi.mock("../lib/shell", () => ({ invoke: vi.fn(), isDesktopShell: () => true }));

const invokeMock = vi.mocked(invoke);

// Open by default, reopened with the button; like App, the dialog itself stays mounted.
function Host() {
  const [open, setOpen] = useState(true);
  return (
    <>
      <button onClick={() => setOpen(true)}>open feedback</button>
      <FeedbackModal open={open} onClose={() => setOpen(false)} />
    </>
  );
}

const message = () => screen.getByPlaceholderText("What's on your mind?");
const email = () => screen.getByPlaceholderText("Your email (optional — so we can reply)");
const sendButton = () => screen.getByRole("button", { name: /^(Send|Sending…)$/ });
const type = (el: HTMLElement, value: string) => fireEvent.change(el, { target: { value } });

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("canSendFeedback", () => {
  it.each([
    ["", false],
    ["a", false],
    ["   a   ", false],
    ["\n\t", false],
    ["ab", true],
    [" ab ", true],
    ["é", false], // one UTF-16 unit, though two bytes for the core
    ["😀", true], // two UTF-16 units
  ])("%j → %s", (text, ok) => {
    expect(canSendFeedback(text)).toBe(ok);
  });
});

describe("FeedbackModal", () => {
  it("sends the trimmed message, with the e-mail as none when empty, then thanks and closes after 1400 ms", async () => {
    const sent = Promise.resolve(null);
    invokeMock.mockReturnValueOnce(sent);
    render(<Host />);
    expect(sendButton()).toBeDisabled();
    type(message(), "  Love the matrix  ");
    expect(sendButton()).toBeEnabled();

    await act(async () => fireEvent.click(sendButton()));
    expect(invokeMock).toHaveBeenCalledWith("send_feedback", { message: "Love the matrix", email: null });
    expect(screen.getByText("✓ Thanks — got it. We read everything.")).toBeInTheDocument();
    expect(screen.queryByPlaceholderText("What's on your mind?")).toBeNull();

    act(() => vi.advanceTimersByTime(1399));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByRole("dialog")).toBeNull();

    // Reopened: the message was emptied, the thanks are gone.
    fireEvent.click(screen.getByRole("button", { name: "open feedback" }));
    expect(message()).toHaveValue("");
  });

  it("sends the e-mail trimmed when one is given, and keeps it after a send", async () => {
    invokeMock.mockResolvedValueOnce(null);
    render(<Host />);
    type(message(), "hello");
    type(email(), "  me@example.com ");
    await act(async () => fireEvent.click(sendButton()));
    expect(invokeMock).toHaveBeenCalledWith("send_feedback", { message: "hello", email: "me@example.com" });
    act(() => vi.advanceTimersByTime(1400));
    fireEvent.click(screen.getByRole("button", { name: "open feedback" }));
    expect(email()).toHaveValue("me@example.com");
  });

  it("shows the rejection text, keeps the texts, and is busy only while sending", async () => {
    let reject!: (text: string) => void;
    invokeMock.mockReturnValueOnce(new Promise((_, rej) => (reject = rej)));
    render(<Host />);
    type(message(), "hello");
    type(email(), "me@example.com");
    fireEvent.click(sendButton());
    expect(sendButton()).toHaveTextContent("Sending…");
    expect(sendButton()).toBeDisabled();
    fireEvent.click(sendButton());
    expect(invokeMock).toHaveBeenCalledTimes(1);

    await act(async () => reject("Couldn't send — check your connection. (Could not resolve host)"));
    expect(screen.getByRole("alert")).toHaveTextContent(
      "Couldn't send — check your connection. (Could not resolve host)",
    );
    expect(sendButton()).toHaveTextContent("Send");
    expect(sendButton()).toBeEnabled();
    expect(message()).toHaveValue("hello");
    expect(email()).toHaveValue("me@example.com");
  });

  it("keeps the typed texts and the last error across closing and reopening", async () => {
    invokeMock.mockRejectedValueOnce("Please write a message first.");
    render(<Host />);
    type(message(), "draft");
    await act(async () => fireEvent.click(sendButton()));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "open feedback" }));
    expect(message()).toHaveValue("draft");
    expect(screen.getByRole("alert")).toHaveTextContent("Please write a message first.");
  });

  it("closes on a backdrop click but not on a click inside, and ignores Escape", () => {
    render(<Host />);
    const dialog = screen.getByRole("dialog");
    fireEvent.mouseDown(dialog);
    fireEvent.keyDown(dialog, { key: "Escape" });
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    fireEvent.mouseDown(dialog.parentElement!);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("closes the dialog reopened meanwhile when the thanks timer ends", async () => {
    invokeMock.mockResolvedValueOnce(null);
    render(<Host />);
    type(message(), "hello");
    await act(async () => fireEvent.click(sendButton()));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    fireEvent.click(screen.getByRole("button", { name: "open feedback" }));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1400));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
