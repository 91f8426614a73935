import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { AddProfileInput } from "./AddProfileInput";

function renderInput(value: string, busy = false) {
  const handlers = { onChange: vi.fn(), onConfirm: vi.fn(), onCancel: vi.fn() };
  render(
    <AddProfileInput value={value} busy={busy} hint="New Claude profile — sign in after first launch." {...handlers} />,
  );
  return handlers;
}

const field = () => screen.getByRole("textbox", { name: "profile name" });
const create = () => screen.getByRole("button", { name: "Create profile" });

describe("AddProfileInput", () => {
  it("has the focus when shown and reports typing", () => {
    const { onChange } = renderInput("");
    expect(field()).toHaveFocus();
    expect(field()).toHaveAttribute("placeholder", "profile name");
    fireEvent.change(field(), { target: { value: "work" } });
    expect(onChange).toHaveBeenCalledWith("work");
    expect(screen.getByText("New Claude profile — sign in after first launch.")).toBeInTheDocument();
  });

  it.each([
    ["", false],
    ["   ", false],
    [" work ", true],
  ])("with %j, Enter and the button confirm: %s", (value, confirms) => {
    const { onConfirm } = renderInput(value);
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(onConfirm).toHaveBeenCalledTimes(confirms ? 1 : 0);
    expect(create()).toHaveProperty("disabled", !confirms);
  });

  it("cancels on Escape", () => {
    const { onCancel, onConfirm } = renderInput("work");
    fireEvent.keyDown(field(), { key: "Escape" });
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it("is disabled while busy", () => {
    renderInput("work", true);
    expect(field()).toBeDisabled();
    expect(create()).toBeDisabled();
  });
});
