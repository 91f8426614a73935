import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { cn, errorText } from "../../lib/utils";
import { Button } from "./button";
import { Checkbox } from "./checkbox";
import { ClaudeMark, CodexMark } from "./marks";

describe("cn", () => {
  it.each([
    [["px-2", "px-4"], "px-4"],
    [["h-9 w-9", "h-7 w-7"], "h-7 w-7"],
    [["text-sm", false, null, undefined, "", "font-medium"], "text-sm font-medium"],
    [["bg-primary", "bg-destructive/10"], "bg-destructive/10"],
    // A colour and a size of the same prefix are different properties.
    [["text-sm", "text-destructive"], "text-sm text-destructive"],
  ] as const)("%j → %j", (inputs, out) => {
    expect(cn(...inputs)).toBe(out);
  });
});

describe("errorText", () => {
  it.each([
    ["Path not found", "Path not found"],
    [new Error("boom"), "boom"],
    [42, "42"],
  ])("%j → %j", (reason, text) => {
    expect(errorText(reason)).toBe(text);
  });
});

describe("Button", () => {
  it("lends its styling to its child with asChild", () => {
    render(
      <Button asChild variant="link">
        <a href="#x">Open</a>
      </Button>,
    );
    const link = screen.getByRole("link", { name: "Open" });
    expect(link).toHaveClass("text-primary");
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("is a plain button that a disabled state silences", () => {
    const onClick = vi.fn();
    render(
      <Button disabled onClick={onClick}>
        Send
      </Button>,
    );
    const button = screen.getByRole("button", { name: "Send" });
    expect(button).toHaveAttribute("type", "button");
    fireEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
  });
});

describe("Checkbox", () => {
  it.each([
    [false, "false"],
    [true, "true"],
    ["indeterminate", "mixed"],
  ] as const)("checked %j reads as %s", (checked, aria) => {
    render(<Checkbox checked={checked} aria-label="All" />);
    expect(screen.getByRole("checkbox", { name: "All" })).toHaveAttribute("aria-checked", aria);
  });
});

describe("marks", () => {
  it("are hidden from assistive technology and take their size from the class", () => {
    const { container } = render(
      <>
        <ClaudeMark className="h-3 w-3" />
        <CodexMark className="h-4 w-4" />
      </>,
    );
    const marks = container.querySelectorAll("svg");
    expect(marks).toHaveLength(2);
    for (const mark of marks) {
      expect(mark).toHaveAttribute("aria-hidden", "true");
      expect(mark).toHaveClass("shrink-0");
      expect(mark.querySelectorAll("path")).toHaveLength(1);
    }
    expect(marks[1]).toHaveClass("h-4", "w-4");
  });
});
